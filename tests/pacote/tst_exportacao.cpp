#include "AmbienteTeste.h"
#include "lerZip.h"

#include "base/Excecao.h"
#include "base/tarefas.h"
#include "db/iniciarTabelas.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/download/PacoteExportacao.h"
#include "pacote/pastaDados.h"
#include "utils/progresso/PercentBarController.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

static QImage imagemCinza()
{
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return img;
}

namespace {

struct EntradaNova
{
    QByteArray nome;
    QByteArray conteudo;
    quint32 modoUnix = 0; // 0: leave libzip's default
};

// Crafted archives are written with libzip, not with the writer under test.
void criarZip(const QString &caminho, const QList<EntradaNova> &entradas)
{
    int erro = 0;
    zip_t *za = zip_open(caminho.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    QVERIFY(za);
    for (const auto &e : entradas) {
        zip_source_t *src = zip_source_buffer(za, e.conteudo.constData(), e.conteudo.size(), 0);
        const zip_int64_t i = e.nome.endsWith('/')
                                  ? zip_dir_add(za, e.nome.constData(), ZIP_FL_ENC_UTF_8)
                                  : zip_file_add(za, e.nome.constData(), src, ZIP_FL_ENC_UTF_8);
        QVERIFY(i >= 0);
        if (e.nome.endsWith('/'))
            zip_source_free(src);
        if (e.modoUnix)
            zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, e.modoUnix << 16);
    }
    QCOMPARE(zip_close(za), 0);
}

} // namespace

class TstExportacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_dados;

    QString dados(const QString &rel) const { return m_dados + QLatin1Char('/') + rel; }

    // A refused import leaves the data folder and the chosen file exactly as they were.
    void importacaoRecusada(const QString &arquivo)
    {
        const QStringList antes = arvore(m_dados);
        const QByteArray produto = lerArquivo(dados(QStringLiteral("csv/produto.csv")));
        QVERIFY(!executarAteFim(executarImportacao(arquivo)));
        QCOMPARE(arvore(m_dados), antes);
        QCOMPARE(lerArquivo(dados(QStringLiteral("csv/produto.csv"))), produto);
        QVERIFY(QFile::exists(arquivo));
        QVERIFY(!QFile::exists(arquivo + QStringLiteral(".zip")));
        QVERIFY(!QFile::exists(m_amb->caminho(QStringLiteral("evil.txt"))));
        QVERIFY(!progressImportOrExportController().getShowPercentBar());
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        m_dados = m_amb->criarPastaDados();
        escreverArquivo(dados(QStringLiteral("csv/produto.csv")), "1;Café\n");
        escreverArquivo(dados(QStringLiteral("propaganda/v.mp4")), QByteArray(3000, 'v'));
        imagemCinza().save(dados(QStringLiteral("images/a.png")));
    }

    void exportar()
    {
        const QString pasta = m_amb->caminho(QStringLiteral("destino"));
        escreverArquivo(pasta + QStringLiteral("/export.lvz"), "velho");
        QVERIFY(!QFileInfo::exists(getParametroPastaImagesAjustadasTemporary()));
        QVERIFY(executarAteFim(executarExportacao(pasta)));
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{"export.lvz"});
        const auto entradas = lerZip(pasta + QStringLiteral("/export.lvz"));
        QStringList nomes;
        for (const auto &e : entradas)
            nomes << e.nome;
        QVERIFY(nomes.contains("csv/produto.csv"));
        QVERIFY(nomes.contains("propaganda/v.mp4"));
        QCOMPARE(nomes.last(), QStringLiteral("infosPacote.txt"));
        for (const auto &e : entradas) {
            if (e.nome == QLatin1String("images/a.png"))
                QCOMPARE(QImage::fromData(e.conteudo).height(), 400); // the resized copy
        }
        const PercentBarController &c = progressImportOrExportController();
        QCOMPARE(c.getCurrentPercent(), 1.0);
        QCOMPARE(c.getDescricaoEtapa(),
                 std::optional<QString>(QStringLiteral("(3/3) Exportando arquivo...")));
        QVERIFY(!c.getShowPercentBar());
    }

    void exportarSemPastaFalha()
    {
        QDir().rename(dados(QStringLiteral("propaganda")), dados(QStringLiteral("fora")));
        const QString pasta = m_amb->caminho(QStringLiteral("destino2"));
        QDir().mkpath(pasta);
        QVERIFY(!executarAteFim(executarExportacao(pasta)));
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList());
        QDir().rename(dados(QStringLiteral("fora")), dados(QStringLiteral("propaganda")));
    }

    void entradasPerigosasSaoRecusadas_data()
    {
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<quint32>("modo");
        QTest::newRow("sobe") << QByteArray("../evil.txt") << 0u;
        QTest::newRow("sobe no meio") << QByteArray("csv/../../evil.txt") << 0u;
        QTest::newRow("barra invertida") << QByteArray("csv\\..\\..\\evil.txt") << 0u;
        QTest::newRow("absoluto") << QByteArray("/tmp/evil.txt") << 0u;
        QTest::newRow("unidade") << QByteArray("C:/evil.txt") << 0u;
        QTest::newRow("link") << QByteArray("csv/link") << 0120777u;
    }
    void entradasPerigosasSaoRecusadas()
    {
        QFETCH(QByteArray, nome);
        QFETCH(quint32, modo);
        const QString arquivo = m_amb->caminho(QStringLiteral("ruim.lvz"));
        // The harmless entry comes first: nothing may be extracted before the bad one is seen.
        criarZip(arquivo, {{"csv/novo.csv", "novo"}, {nome, "/etc/passwd", modo}});
        importacaoRecusada(arquivo);
    }

    void arquivoQueNaoEZip()
    {
        const QString arquivo = m_amb->caminho(QStringLiteral("texto.lvz"));
        escreverArquivo(arquivo, "isto não é um zip");
        importacaoRecusada(arquivo);
    }

    void importarExportado()
    {
        const QString arquivo = m_amb->caminho(QStringLiteral("destino/export.lvz"));
        escreverArquivo(dados(QStringLiteral("csv/sobra.csv")), "sobra");
        QVERIFY(executarAteFim(executarImportacao(arquivo)));
        QVERIFY(QFile::exists(arquivo));
        QVERIFY(!QFileInfo::exists(ConfiguracaoRetaguarda::getTempDirImportName()));
        QVERIFY(!QFile::exists(dados(QStringLiteral("csv/sobra.csv"))));
        QCOMPARE(lerArquivo(dados(QStringLiteral("csv/produto.csv"))), QByteArray("1;Café\n"));
        QVERIFY(QFile::exists(dados(QStringLiteral("infosPacote.txt"))));
        QCOMPARE(QImage(dados(QStringLiteral("images/a.png"))).height(), 400);
        // No aside copy of the old content is left next to the data folder.
        QCOMPARE(QDir(m_amb->raiz()).entryList({"dados*"}, QDir::Dirs), QStringList{"dados"});
        const PercentBarController &c = progressImportOrExportController();
        QCOMPARE(c.getDescricaoEtapa(), std::optional<QString>(QStringLiteral("(2/2) Copiando pacote...")));
    }

    void importarSoCsv()
    {
        const QString arquivo = m_amb->caminho(QStringLiteral("so_csv.lvz"));
        criarZip(arquivo, {{"csv/", ""}, {"csv/produto.csv", "2;Pão\n"}});
        QVERIFY(executarAteFim(executarImportacao(arquivo)));
        QCOMPARE(arvore(m_dados),
                 (QStringList{"csv", "csv/.version.txt", "csv/produto.csv", "images", "images/.version.txt",
                              "propaganda", "propaganda/.version.txt"}));
    }

    void renomearEntreSistemasDeArquivosCopia()
    {
        QTemporaryDir shm(QStringLiteral("/dev/shm/lumivox-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no /dev/shm");
        escreverArquivo(shm.path() + QStringLiteral("/origem/sub/a.txt"), "a");
        const QString destino = m_amb->caminho(QStringLiteral("copiado"));
        PacoteExportacao::tryToRename(shm.path() + QStringLiteral("/origem"), destino, 0, 0);
        QCOMPARE(lerArquivo(destino + QStringLiteral("/sub/a.txt")), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(shm.path() + QStringLiteral("/origem")));
    }

    void renomearDesisteNoPrazo()
    {
        try {
            PacoteExportacao::tryToRename(m_amb->caminho(QStringLiteral("nao-existe")),
                                          m_amb->caminho(QStringLiteral("x")), 30, 10);
            QFAIL("expected failure");
        } catch (const Excecao &e) {
            QVERIFY(e.texto().startsWith(QStringLiteral("Não foi possível renomear o arquivo - ")));
        }
    }
};

QTEST_GUILESS_MAIN(TstExportacao)
#include "tst_exportacao.moc"
