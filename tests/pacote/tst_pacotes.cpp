/*
 * Builds the packages from a small data folder and checks the resulting ZIPs: entry names and
 * order, modes, times, contents, and what is left when a build fails or a folder is missing. One
 * environment and one data folder serve the whole class, and Qt Test runs the slots in declaration
 * order. The packages left by the full update are therefore the earlier ones that the failure and
 * missing folder tests expect to find unchanged, and moving or running a slot alone changes what
 * it starts from.
 */
#include "AmbienteTeste.h"
#include "ReferenciaGolden.h"
#include "lerZip.h"

#include "base/Excecao.h"
#include "base/tarefas.h"
#include "db/iniciarTabelas.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/csv/CadastroImagemModel.h"
#include "pacote/download/PacoteDownload.h"
#include "pacote/download/atualizacaoDados.h"
#include "pacote/pastaDados.h"
#include "utils/progresso/PercentBarController.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// A package's entry names, one a line, in the package's order; what one folder holds comes in
// that folder's own order, which differs between file systems, so each folder's block is listed
// by name (the order of the blocks and of the root files stays as written).
static QByteArray listaDeEntradas(const QString &pacote)
{
    // The names are walked in blocks: csv/b, csv/a, z.txt, a.txt becomes csv/a, csv/b, z.txt,
    // a.txt, because the two root files are blocks of one and keep their places.
    const QStringList nomes = nomesZip(pacote);
    QStringList lista;
    for (qsizetype i = 0; i < nomes.size();) {
        // The separator is kept in the prefix so that a folder can be told from a root file:
        // "csv/x.csv" gives "csv/", while "produto.csv" gives itself, with no slash at the end.
        // The slash also keeps "csv2/..." out of the "csv/" block.
        const QString pasta = nomes[i].section(QLatin1Char('/'), 0, 0, QString::SectionIncludeTrailingSep);
        qsizetype fim = i + 1;
        if (pasta.endsWith(QLatin1Char('/'))) {
            while (fim < nomes.size() && nomes[fim].startsWith(pasta))
                ++fim;
        }
        QStringList bloco = nomes.mid(i, fim - i);
        bloco.sort();
        lista += bloco;
        i = fim;
    }
    return (lista.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

static QImage imagemCinza()
{
    // 600 pixels high on purpose: the full update test expects the packed copy to be 400 high, so
    // a source of that height would not show that any resizing took place.
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return img;
}

class TstPacotes : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    // Root of the sample data, set once in initTestCase; dados() turns a path relative to it into
    // a full one.
    QString m_dados;

    QString dados(const QString &rel) const { return m_dados + QLatin1Char('/') + rel; }

    QStringList rodarAtualizacao()
    {
        // The progress bar is shared, so each run sets it back to seven steps first; the "(7/7)"
        // text checked after the full update depends on this total. A failed run leaves through an
        // Excecao, and a successful one answers the names of the skipped packages.
        progressAtualizacaoController().initialSettingsBarraDeProgresso(7, QStringLiteral("Atualizando"));
        return executarAteFim(adjustAndUpdateTask()).pacotesIgnorados;
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        m_dados = m_amb->criarPastaDados();
        escreverArquivo(dados(QStringLiteral("csv/produto.csv")), "1;Café;10\n");
        escreverArquivo(dados(QStringLiteral("csv/CampanhaArquivos.csv")), "c1;v.mp4\n");
        escreverArquivo(dados(QStringLiteral("csv/CampanhaAgendamento.csv")), "c1\n");
        escreverArquivo(dados(QStringLiteral("propaganda/v.mp4")), QByteArray(5000, 'v'));
        escreverArquivo(dados(QStringLiteral("propaganda/extra/x.txt")), "x");
        // Mode 0640 differs from the usual 0644, so the check on the ZIP entry shows that the
        // file's own permissions were stored and not a fixed default.
        QFile::setPermissions(dados(QStringLiteral("propaganda/extra/x.txt")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        imagemCinza().save(dados(QStringLiteral("images/a.png")));
    }

    void atualizacaoCompleta()
    {
        const QStringList ignorados = rodarAtualizacao();
        QCOMPARE(ignorados, QStringList());
        PercentBarController &c = progressAtualizacaoController();
        // Both the fraction and the step text must reach the end; a step that is not counted would
        // leave the bar short of 7/7.
        QCOMPARE(c.getCurrentPercent(), 1.0);
        QCOMPARE(c.getDescricaoEtapa(),
                 std::optional<QString>(QStringLiteral("(7/7) Processando produtos...")));

        // The whole list is compared, so an extra entry or another order in the products package
        // fails too.
        QCOMPARE(nomesZip(ConfiguracaoRetaguarda::getUpdateProduto()),
                 (QStringList{"produto.csv", "listaImagens.csv"}));

        const QStringList geral = nomesZip(ConfiguracaoRetaguarda::getZipEnvioName());
        QVERIFY(geral.contains("csv/.version.txt"));
        QVERIFY(geral.contains("images/a.png"));
        QVERIFY(geral.contains("images/.version.txt") == false); // the resized folder has no marker
        QVERIFY(geral.indexOf("propaganda/extra/") < geral.indexOf("propaganda/extra/x.txt"));
        QVERIFY(!geral.contains("infosPacote.txt"));
        // Order of the given folders: csv, images, propaganda.
        QStringList prefixos;
        // Only consecutive repeats are folded, so the list also proves that folders are not
        // interleaved: csv/a, images/b, csv/c would give csv, images, csv and fail the comparison.
        for (const QString &n : geral) {
            const QString p = n.section(QLatin1Char('/'), 0, 0);
            if (prefixos.isEmpty() || prefixos.last() != p)
                prefixos << p;
        }
        QCOMPARE(prefixos, (QStringList{"csv", "images", "propaganda"}));
        for (const auto &e : lerZip(ConfiguracaoRetaguarda::getZipEnvioName())) {
            if (e.nome == QLatin1String("images/a.png")) {
                // The packed bytes are decoded as an image again, which checks both that the entry
                // is readable and that it is the reduced one: 600 pixels became 400.
                QImage img;
                QVERIFY(img.loadFromData(e.conteudo));
                QCOMPARE(img.height(), 400);
            }
        }

        const auto propaganda = lerZip(ConfiguracaoRetaguarda::getUpdatePropaganda());
        QStringList nomes;
        for (const auto &e : propaganda)
            nomes << e.nome;
        // The campaign files must come first, in this order; the entries after them are looked up
        // by name, since their order depends on the file system.
        QCOMPARE(nomes.mid(0, 2), (QStringList{"CampanhaAgendamento.csv", "CampanhaArquivos.csv"}));
        QVERIFY(nomes.contains("propaganda/v.mp4"));
        for (const auto &e : propaganda) {
            if (e.nome == QLatin1String("propaganda/extra/x.txt")) {
                // 0100000 marks a regular file and 0640 is the permission set in initTestCase.
                QCOMPARE(e.modo, 0100640u);
                QCOMPARE(e.metodo, quint16(ZIP_CM_DEFLATE));
                QCOMPARE(e.conteudo, QByteArray("x"));
                // DOS time has a two-second grain.
                const qint64 real = QFileInfo(dados(QStringLiteral("propaganda/extra/x.txt")))
                                        .lastModified()
                                        .toSecsSinceEpoch();
                QVERIFY(qAbs(e.mtime - real) <= 2);
            }
            if (e.nome == QLatin1String("propaganda/extra/")) {
                // Only the file type bits are compared, here those of a directory; its permission
                // bits depend on how the folder was created.
                QCOMPARE(e.modo & 0170000u, 0040000u);
                QVERIFY(e.conteudo.isEmpty());
            }
            if (e.nome == QLatin1String("propaganda/v.mp4")) {
                QCOMPARE(e.metodo, quint16(ZIP_CM_DEFLATE)); // deflate of stored blocks
                QCOMPARE(e.conteudo, QByteArray(5000, 'v'));
            }
        }
        // Equality with a one-item list also shows that the version marker does not get into the
        // images package.
        QCOMPARE(nomesZip(ConfiguracaoRetaguarda::getUpdateImagens()), QStringList{"images/a.png"});
        QVERIFY(!PacoteGeral().getControleVersao().isEmpty());

        // Every package's entries, whole.
        const QString listas = m_amb->caminho(QStringLiteral("entradas"));
        // One text file per package, named after it without the ".zip", goes to a folder that is
        // then compared as a whole with the stored reference. A change in what a package holds
        // therefore needs a new reference, even if the single checks above still pass.
        for (const QString &pacote :
             {ConfiguracaoRetaguarda::getZipEnvioName(), ConfiguracaoRetaguarda::getUpdateProduto(),
              ConfiguracaoRetaguarda::getUpdateImagens(), ConfiguracaoRetaguarda::getUpdatePropaganda()})
            escreverArquivo(listas + QLatin1Char('/') + QFileInfo(pacote).completeBaseName() +
                                QStringLiteral(".txt"),
                            listaDeEntradas(pacote));
        COMPARAR_COM_GOLDEN(listas, QStringLiteral("atualizacaoCompleta"));
    }

    void entradaDeInformacao()
    {
        // The package goes to a path given by the caller instead of the usual general package, so
        // the one the later tests compare with is not touched.
        const QString alvo = m_amb->caminho(QStringLiteral("exp/export.lvz.part"));
        QCOMPARE(executarAteFim(PacoteGeral().prepararPacote(true, alvo)).estado, EstadoPacote::Gerado);
        const auto entradas = lerZip(alvo);
        QVERIFY(!entradas.isEmpty());
        // The information entry has to be the last one, after all the data.
        const EntradaZip &info = entradas.last();
        QCOMPARE(info.nome, QStringLiteral("infosPacote.txt"));
        QCOMPARE(info.modo & 0777u, 0644u);
        // The text is Latin-1: the "ã" is the single byte E3, where UTF-8 would need two.
        QVERIFY(info.conteudo.startsWith(QByteArray("Vers\xE3o LVX: v01.02.00\nData do Pacote Gerado: ")));
        static const QRegularExpression data(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?\\n$"));
        // The search for ": " starts at 20 to jump over the one at 10, in the version line. The
        // next is at 43, after "Gerado", so the date begins at 45. Three or six decimals are
        // accepted.
        QVERIFY(data.match(QString::fromLatin1(info.conteudo.mid(info.conteudo.indexOf(": ", 20) + 2)))
                    .hasMatch());
        QCOMPARE(PacoteDownload::conteudoInfoPacote(0).size(),
                 QString::fromLatin1(PacoteDownload::conteudoInfoPacote(0)).size());
    }

    // An unreadable csv file makes the general and products ZIPs fail: the old package and its version stay,
    // no temporary file is left, the other packages are still built and the run reports it.
    void falhaMantemPacoteAnterior()
    {
        const QString produtos = ConfiguracaoRetaguarda::getUpdateProduto();
        // Contents and versions are taken before the failing run, so that the end of the test can
        // tell a package that was kept from one that was built again.
        const QByteArray antes = lerArquivo(produtos);
        const QString versao = PacoteProdutos().getControleVersao();
        const QString versaoImagens = PacoteImagem().getControleVersao();
        QTest::qWait(5);
        // On Linux this link opens normally but reading from its start fails, even for root, whom
        // a file without read permission would not stop. Being in the csv folder, it reaches both
        // packages that take that folder.
        QVERIFY(
            QFile::link(QStringLiteral("/proc/self/mem"), dados(QStringLiteral("csv/defaultSugestao.csv"))));
        try {
            rodarAtualizacao();
            QFAIL("the run ended as a success");
        } catch (const Excecao &e) {
            // Each package named with why it failed, which was only in app.log.
            static const QRegularExpression texto(
                QStringLiteral("^Falha ao gerar os pacotes: pacote_multimidia_selecionado\\.zip \\(.*"
                               "defaultSugestao\\.csv.*\\); pacote_produto_dados\\.zip \\(.*"
                               "defaultSugestao\\.csv.*\\)$"));
            // The pattern is anchored at both ends, so it also fixes the order of the two packages
            // and that no third one is named.
            QVERIFY2(texto.match(e.texto()).hasMatch(), qPrintable(e.texto()));
        }
        // Removes the link, not its target. The next test runs the update again and would fail on
        // it.
        QFile::remove(dados(QStringLiteral("csv/defaultSugestao.csv")));
        QCOMPARE(lerArquivo(produtos), antes);
        QCOMPARE(PacoteProdutos().getControleVersao(), versao);
        QVERIFY(PacoteImagem().getControleVersao() != versaoImagens);
        // The three packages of this folder and nothing else: a temporary file left by the failed
        // products build would make four.
        QCOMPARE(QDir(ConfiguracaoRetaguarda::getPathSelecionados()).entryList(QDir::Files).size(), 3);
    }

    // Missing propaganda folder: the general package is skipped (named) and kept as it was,
    // the advertising package holds only the two campaign files.
    void pastaAusente()
    {
        const QByteArray geral = lerArquivo(ConfiguracaoRetaguarda::getZipEnvioName());
        // The folder is not put back, so tests that need its files have to be declared before this
        // one.
        QDir(dados(QStringLiteral("propaganda"))).removeRecursively();
        // A missing folder is not an error like an unreadable file: the run ends normally and
        // answers the package it skipped.
        QCOMPARE(rodarAtualizacao(), QStringList{"pacote_multimidia_selecionado.zip"});
        QCOMPARE(lerArquivo(ConfiguracaoRetaguarda::getZipEnvioName()), geral);
        QCOMPARE(nomesZip(ConfiguracaoRetaguarda::getUpdatePropaganda()),
                 (QStringList{"CampanhaAgendamento.csv", "CampanhaArquivos.csv"}));
    }

    // A full disk names its reason: the image list written on a full file system fails with
    // "sem espaço em disco" (it once read "Unknown error").
    void discoCheioDizOMotivo()
    {
        const QString lista = dados(QStringLiteral("csv/listaImagens.csv"));
        const QByteArray antes = lerArquivo(lista);
        // A link cannot be created over an existing file, so the real list is kept in memory and
        // removed first. Each write to /dev/full fails for lack of space, without filling a real
        // disk.
        QFile::remove(lista);
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), lista));
        QString texto;
        try {
            salvarModeloCadastroImagemCSV(
                {CadastroImagemModel{QStringLiteral("a.png"), QStringLiteral("h"), {}}});
        } catch (const Excecao &falha) {
            // If nothing is thrown the text stays empty and the comparison at the end fails.
            texto = falha.texto();
        }
        // The list is restored before the comparison, because a failed QCOMPARE leaves the
        // function at once.
        QFile::remove(lista);
        escreverArquivo(lista, antes);
        QCOMPARE(texto, QStringLiteral("Falha ao gravar ") + lista + QStringLiteral(": sem espaço em disco"));
    }

    void linhaDeLogDoZip()
    {
        // None of the seven paths is created here, so the ZIP ends up with no entries and the call
        // still succeeds. The log gives the total, 7, but names only the first five, followed by
        // "...".
        QStringList caminhos;
        for (int i = 1; i <= 7; ++i)
            caminhos << QStringLiteral("p%1").arg(i);
        QVERIFY(
            executarAteFim(PacoteDownload::zipFiles(m_amb->caminho(QStringLiteral("sete.zip")), caminhos)));
        QVERIFY(nomesZip(m_amb->caminho(QStringLiteral("sete.zip"))).isEmpty());
        QVERIFY(lerArquivo(QStringLiteral("app.log"))
                    .contains(QByteArray("com os arquivos [(7) p1,p2,p3,p4,p5 ...]")));
    }
};

// No graphical application is started, as QImage can draw, save and load without one. The moc file
// is included below because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TstPacotes)
#include "tst_pacotes.moc"
