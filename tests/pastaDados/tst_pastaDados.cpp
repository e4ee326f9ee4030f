/*
 * Checks the helpers that join and split paths, find the data and per-user folders, create the
 * data subfolders, and list, copy, rename and compare files. One test environment lives for the
 * whole class, but it is renewed and its tables are set up again before each test, so a data
 * folder chosen in one test is not seen by the next. Many expectations rest on that empty start,
 * and others on environment variables or on the current directory, which belong to the whole
 * process.
 */
#include "AmbienteTeste.h"

#include "db/iniciarTabelas.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/arquivosUtils.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDir>
#include <QtTest>

class TstPastaDados : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    // Qt Test calls this before each test function and again before each data row, so each starts
    // with no data folder chosen.
    void init()
    {
        m_ambiente->novaExecucao();
        iniciarTabelas();
    }

    // The rows fix that joining is plain text work: a slash is put between the parts without
    // looking for one already there, so "/dados/" and "csv" give "/dados//csv". An empty base adds
    // no slash, which keeps the result relative.
    void juntarPaths_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("pasta") << "/dados"
                               << "csv"
                               << "/dados/csv";
        QTest::newRow("base vazia") << ""
                                    << "csv"
                                    << "csv";
        QTest::newRow("sem normalizar") << "/dados/"
                                        << "csv"
                                        << "/dados//csv";
        QTest::newRow("nome composto") << "/a"
                                       << "images_ajustadas/images"
                                       << "/a/images_ajustadas/images";
    }

    void juntarPaths()
    {
        QFETCH(QString, base);
        QFETCH(QString, nome);
        QFETCH(QString, esperado);
        // The leading :: is needed: inside the class the plain name finds this test slot, which
        // takes no arguments, and hides the function under test.
        QCOMPARE(::juntarPaths(base, nome), esperado);
    }

    void juntarPathsAusenteEPasta()
    {
        // An absent base counts as an empty one, and a QDir is joined by its path.
        QCOMPARE(::juntarPaths(std::optional<QString>(), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(::juntarPaths(QDir(QStringLiteral("/tmp")), QStringLiteral("x")), QStringLiteral("/tmp/x"));
    }

    // Only what follows the last "/" counts, so a path that ends in a slash gives an empty name. A
    // backslash is an ordinary character here, and a Windows path comes back whole.
    void getFileNameFromPath_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("caminho") << "/dados/csv/produto.csv"
                                 << "produto.csv";
        QTest::newRow("só nome") << "produto.csv"
                                 << "produto.csv";
        QTest::newRow("termina em barra") << "/dados/"
                                          << "";
        QTest::newRow("barra invertida não separa") << "C:\\dados\\a.csv"
                                                    << "C:\\dados\\a.csv";
    }

    void getFileNameFromPath()
    {
        QFETCH(QString, caminho);
        QFETCH(QString, esperado);
        QCOMPARE(::getFileNameFromPath(caminho), esperado);
    }

    void gettersDaPastaDeDados()
    {
        // With no data folder chosen the answer is an absent value, not a relative "csv" that
        // would point into the current directory.
        QCOMPARE(getParametroPastaCSV(), std::nullopt);
        // This folder is not created by the test: the getters only add the subfolder name and do
        // not ask for it to exist.
        getParametroPastaUnificada().setParametro(QStringLiteral("/srv/Dados"));
        QCOMPARE(getParametroPastaCSV(), std::optional<QString>(QStringLiteral("/srv/Dados/csv")));
        QCOMPARE(getParametroPastaImage(), std::optional<QString>(QStringLiteral("/srv/Dados/images")));
        QCOMPARE(getParametroPastaPropaganda(),
                 std::optional<QString>(QStringLiteral("/srv/Dados/propaganda")));
        // Resized images belong to the per-user folder, not to the chosen data folder, so this
        // path follows LOCALAPPDATA and not "/srv/Dados".
        QCOMPARE(getParametroPastaImagesAjustadasTemporary(),
                 m_ambiente->localAppData() + QStringLiteral("/Norvel/Lumivox/images_ajustadas/images"));
        QVERIFY(QDir(m_ambiente->localAppData() + QStringLiteral("/Norvel/Lumivox")).exists());
    }

    void pastaPorUsuarioSemLocalAppData()
    {
        // Environment variables belong to the process, so the values are kept to be put back at
        // the end; later tests need LOCALAPPDATA again.
        const QByteArray anterior = qgetenv("LOCALAPPDATA");
        qunsetenv("LOCALAPPDATA");
        qputenv("XDG_DATA_HOME", m_ambiente->caminho(QStringLiteral("xdg")).toLocal8Bit());
        // The first fallback: without LOCALAPPDATA, the data folder given by XDG_DATA_HOME is
        // used.
        QCOMPARE(getParametroAppDataLocalPath(), m_ambiente->caminho(QStringLiteral("xdg/Norvel/Lumivox")));
        // A relative value is ignored, as the program folder rule does: commands started from
        // different folders would each have their own lock and cache.
        qputenv("XDG_DATA_HOME", "relativo/xdg");
        qputenv("LOCALAPPDATA", "relativo/lad");
        // With both values relative, the search goes on to .local/share under HOME, which in these
        // tests is the environment's root.
        QCOMPARE(getParametroAppDataLocalPath(),
                 m_ambiente->raiz() + QStringLiteral("/.local/share/Norvel/Lumivox"));
        // The ignored values must not leave a folder behind in the current directory either.
        QVERIFY(!QFileInfo::exists(QStringLiteral("relativo")));
        qunsetenv("LOCALAPPDATA");
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(getParametroAppDataLocalPath(),
                 m_ambiente->raiz() + QStringLiteral("/.local/share/Norvel/Lumivox"));
        // With HOME gone too there is nowhere left to look, and the getter throws instead of
        // answering a path.
        const QByteArray home = qgetenv("HOME");
        qunsetenv("HOME");
        try {
            getParametroAppDataLocalPath();
            QFAIL("sem pasta por usuário");
        } catch (const Excecao &e) {
            QCOMPARE(e.mensagem(), QStringLiteral("AppData is null"));
        }
        qputenv("HOME", home);
        qputenv("LOCALAPPDATA", anterior);
    }

    void criarSubPastasDuasVezes()
    {
        const QString dados = m_ambiente->caminho(QStringLiteral("dados"));
        QDir().mkpath(dados);
        getParametroPastaUnificada().setParametro(dados);
        // The old marker has 23 bytes and the version only 9, so a write that did not cut the file
        // first would leave old text after the version. The second call shows that running again
        // neither fails nor appends.
        escreverArquivo(dados + QStringLiteral("/csv/.version.txt"), "lixo antigo mais longo\n");
        criarSubPastas();
        criarSubPastas();
        for (const QString &sub :
             {QStringLiteral("csv"), QStringLiteral("images"), QStringLiteral("propaganda")})
            QCOMPARE(lerArquivo(dados + QLatin1Char('/') + sub + QStringLiteral("/.version.txt")),
                     QByteArray("v01.02.00"));
    }

    void criarSubPastasSemPastaDeDados()
    {
        // Two refusals: no folder chosen, and a chosen folder that does not exist. The last check
        // shows that the second one does not create the missing path, not even its first level.
        QVERIFY_THROWS_EXCEPTION(Excecao, criarSubPastas());
        getParametroPastaUnificada().setParametro(m_ambiente->caminho(QStringLiteral("nao/existe")));
        QVERIFY_THROWS_EXCEPTION(Excecao, criarSubPastas());
        QVERIFY(!QDir(m_ambiente->caminho(QStringLiteral("nao"))).exists());
    }

    void md5eIgualdade()
    {
        escreverArquivo(QStringLiteral("a.txt"), "abc");
        escreverArquivo(QStringLiteral("b.txt"), "abc");
        escreverArquivo(QStringLiteral("c.txt"), "abd");
        // The well-known MD5 of "abc", in lower case hexadecimal.
        QCOMPARE(getFileMd5Hash(QStringLiteral("a.txt")),
                 std::optional<QString>(QStringLiteral("900150983cd24fb0d6963f7d28e17f72")));
        QCOMPARE(getFileMd5Hash(QStringLiteral("nada.txt")), std::nullopt);
        QVERIFY(checkFilesEquality(QStringLiteral("a.txt"), QStringLiteral("b.txt")));
        QVERIFY(!checkFilesEquality(QStringLiteral("a.txt"), QStringLiteral("c.txt")));
        // Two missing files count as equal, so a caller that needs the files to exist has to check
        // that separately.
        QVERIFY(checkFilesEquality(QStringLiteral("nada1"), QStringLiteral("nada2")));
    }

    void listagemECopia()
    {
        const QString pasta = m_ambiente->caminho(QStringLiteral("lista"));
        escreverArquivo(pasta + QStringLiteral("/um.jpg"), "1");
        escreverArquivo(pasta + QStringLiteral("/.version.txt"), "v");
        QDir().mkpath(pasta + QStringLiteral("/sub"));
        // Hidden files are listed and subfolders are not. The names are sorted here because the
        // order of a directory listing is not part of what is tested.
        QStringList nomes = getDirectoryFilesNames(pasta);
        nomes.sort();
        QCOMPARE(nomes, (QStringList{QStringLiteral(".version.txt"), QStringLiteral("um.jpg")}));

        const QString destino = m_ambiente->caminho(QStringLiteral("destino"));
        QDir().mkpath(destino);
        // The target already holds a file of that name with other content; the copy has to replace
        // it, which QFile::copy alone refuses to do.
        escreverArquivo(destino + QStringLiteral("/um.jpg"), "velho");
        copyFilesToDirectory({pasta + QStringLiteral("/um.jpg")}, destino);
        QCOMPARE(lerArquivo(destino + QStringLiteral("/um.jpg")), QByteArray("1"));
        QCOMPARE(getDirectoryFilesNames(destino), QStringList{QStringLiteral("um.jpg")});

        // Only the last part of the path changes, and the answer is the full new path, where the
        // same content must be found.
        const QString novo =
            changeFileNameOnly(destino + QStringLiteral("/um.jpg"), QStringLiteral("dois.jpg"));
        QCOMPARE(novo, destino + QStringLiteral("/dois.jpg"));
        QCOMPARE(lerArquivo(novo), QByteArray("1"));
    }

    void caminhosDoPrograma()
    {
        // These paths are relative, so they follow the current directory of the process.
        QCOMPARE(ConfiguracaoRetaguarda::getZipEnvioName(),
                 QStringLiteral("./pacote_multimidia_selecionado.zip"));
        QCOMPARE(ConfiguracaoRetaguarda::getUpdatePropaganda(),
                 QStringLiteral("./selecionados/pacote_multimidia_propaganda.zip"));
        QCOMPARE(ConfiguracaoRetaguarda::getPastaArquivoAtualizacao(), QStringLiteral("./update"));
        // The folder must exist once its path has been asked for, so callers can write into it
        // directly.
        QVERIFY(QDir(QStringLiteral("update")).exists());
    }

private:
    std::unique_ptr<AmbienteTeste> m_ambiente;
};

QTEST_GUILESS_MAIN(TstPastaDados)
#include "tst_pastaDados.moc"
