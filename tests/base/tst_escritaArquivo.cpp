#include "AmbienteTeste.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "pacote/ZipEscritor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Writes beyond `bytes` fail with EFBIG in this process while it lives: a write failure that
// needs neither root nor a small file system.
class LimiteTamanhoArquivo
{
public:
    explicit LimiteTamanhoArquivo(rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_anterior);
        rlimit novo = m_anterior;
        novo.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &novo);
    }
    ~LimiteTamanhoArquivo() { ::setrlimit(RLIMIT_FSIZE, &m_anterior); }

private:
    rlimit m_anterior{};
};

QString falhaDe(const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const Excecao &falha) {
        return falha.texto();
    }
    return {};
}

} // namespace

class TstEscritaArquivo : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase() { m_amb = std::make_unique<AmbienteTeste>(); }

    void motivosEmPortugues_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("sem espaço em disco");
        QTest::newRow("EACCES") << EACCES << QStringLiteral("permissão negada");
        QTest::newRow("EROFS") << EROFS << QStringLiteral("sistema de arquivos somente leitura");
    }
    void motivosEmPortugues()
    {
        QFETCH(int, codigo);
        QFETCH(QString, motivo);
        QCOMPARE(motivoErroSistema(codigo), motivo);
    }

    // A full device: the reason reaches the text (it once read "Unknown error").
    void discoCheio()
    {
        QCOMPARE(falhaDe([] { gravarArquivo(QStringLiteral("/dev/full"), "conteúdo"); }),
                 QStringLiteral("Falha ao gravar /dev/full: sem espaço em disco"));
    }

    // A write that fails half-way leaves the old file whole and no temporary behind, for a
    // plain file and for a ZIP alike.
    void falhaMantemOAnterior()
    {
        const QString pasta = m_amb->caminho(QStringLiteral("limite"));
        QDir().mkpath(pasta);
        const QString texto = pasta + QStringLiteral("/lista.csv");
        const QString zip = pasta + QStringLiteral("/pacote.zip");
        escreverArquivo(texto, "velho\n");
        escreverArquivo(zip, "zip velho");
        QByteArray grande(64 * 1024, Qt::Uninitialized);
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(grande.data()), grande.size() / 4);
        QString falhaTexto;
        QString falhaZip;
        {
            const LimiteTamanhoArquivo limite(16 * 1024);
            falhaTexto = falhaDe([&] { gravarArquivo(texto, grande); });
            falhaZip = falhaDe([&] {
                ZipEscritor escritor(zip);
                escritor.adicionarBytes(QStringLiteral("a.mp4"), grande, QDateTime::currentDateTime(), 0644);
                escritor.concluir();
            });
        }
        QCOMPARE(falhaTexto,
                 QStringLiteral("Falha ao gravar ") + texto + QStringLiteral(": arquivo grande demais"));
        QCOMPARE(falhaZip, QStringLiteral("Falha ao gravar o arquivo ") + zip +
                               QStringLiteral(": arquivo grande demais"));
        QCOMPARE(lerArquivo(texto), QByteArray("velho\n"));
        QCOMPARE(lerArquivo(zip), QByteArray("zip velho"));
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden), (QStringList{"lista.csv", "pacote.zip"}));

        gravarArquivo(texto, "novo\n");
        QCOMPARE(lerArquivo(texto), QByteArray("novo\n"));
    }

    // A name at the file system's limit is legal; the temporary beside it must be too (it once
    // appended 12 bytes and failed with "nome de arquivo longo demais"), and cut where a
    // multi-byte character cannot be split.
    void nomeNoLimite_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("255 bytes") << QString(251, u'a') + QStringLiteral(".jpg");
        QTest::newRow("254 bytes, dois por caractere") << QString(125, u'ç') + QStringLiteral(".jpg");
    }
    void nomeNoLimite()
    {
        QFETCH(QString, nome);
        const QString pasta = m_amb->caminho(QStringLiteral("limiteNome"));
        QDir(pasta).removeRecursively();
        QDir().mkpath(pasta);
        const QString caminho = pasta + QLatin1Char('/') + nome;
        QVERIFY(QFile::encodeName(nome).size() >= 254);
        gravarArquivo(caminho, "primeiro");
        gravarArquivo(caminho, "segundo");
        QCOMPARE(lerArquivo(caminho), QByteArray("segundo"));
        const QString temporario = nomeTemporarioAoLado(caminho);
        QCOMPARE(QFileInfo(temporario).absolutePath(), pasta);
        QVERIFY(QFile::encodeName(QFileInfo(temporario).fileName()).size() <= 255);
        QVERIFY(!QFileInfo(temporario).fileName().contains(QChar::ReplacementCharacter));
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{nome});
    }

    // Our own lock and record files are never followed through a link nor taken when they are
    // something else: the file a link points to is neither created nor emptied.
    void arquivoProprioSoArquivoComum()
    {
        const QString pasta = m_amb->caminho(QStringLiteral("proprio"));
        QDir().mkpath(pasta + QStringLiteral("/pasta.lock"));
        escreverArquivo(pasta + QStringLiteral("/alvo"), "do usuário");
        QVERIFY(QFile::link(pasta + QStringLiteral("/alvo"), pasta + QStringLiteral("/link.lock")));
        QVERIFY(QFile::link(pasta + QStringLiteral("/nao-existe"), pasta + QStringLiteral("/pendente.lock")));
        struct Caso
        {
            const char *nome;
            const char *motivo;
        };
        for (const Caso &caso : {Caso{"link.lock", "é um link simbólico, recusado"},
                                 Caso{"pendente.lock", "é um link simbólico, recusado"},
                                 Caso{"pasta.lock", "o caminho é uma pasta"}}) {
            QString motivo;
            const int fd = abrirArquivoProprio(pasta + QLatin1Char('/') + QLatin1String(caso.nome),
                                               O_RDWR | O_CREAT | O_TRUNC, motivo);
            QCOMPARE(fd, -1);
            QCOMPARE(motivo, QString::fromUtf8(caso.motivo));
        }
        QCOMPARE(lerArquivo(pasta + QStringLiteral("/alvo")), QByteArray("do usuário"));
        QVERIFY(!QFileInfo::exists(pasta + QStringLiteral("/nao-existe")));
        QString motivo;
        const int fd = abrirArquivoProprio(pasta + QStringLiteral("/novo.lock"), O_RDWR | O_CREAT, motivo);
        QVERIFY2(fd >= 0, qPrintable(motivo));
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TstEscritaArquivo)
#include "tst_escritaArquivo.moc"
