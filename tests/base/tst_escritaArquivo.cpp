#include "AmbienteTeste.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "pacote/ZipEscritor.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>

#include <sys/resource.h>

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
};

QTEST_GUILESS_MAIN(TstEscritaArquivo)
#include "tst_escritaArquivo.moc"
