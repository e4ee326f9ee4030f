#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"
#include "lerZip.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "base/tarefas.h"
#include "db/iniciarTabelas.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/download/PacoteExportacao.h"
#include "pacote/download/restosOperacoes.h"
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
    // The copy of the program with stop points, in the test's folder.
    ProcessoLumivox programaDeTeste() const
    {
        ProcessoLumivox lumivox(m_amb->raiz(), m_amb->localAppData());
        lumivox.setPrograma(AmbienteTeste::executavelDeTeste());
        return lumivox;
    }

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
        semRestos();
    }

    // Nothing of an import is left beside the data folder nor in the program folder.
    void semRestos()
    {
        QCOMPARE(QDir(m_amb->raiz()).entryList({"dados*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList{"dados"});
        QVERIFY(!QFileInfo::exists(ConfiguracaoRetaguarda::getTempDirImportName()));
    }

    // The next data operation, as another process would start it.
    void proximaOperacao()
    {
        ReservaOperacao reserva = CoordenadorOperacoes::instancia().reservar(OperacaoDados::atualizacao);
        QVERIFY(reserva);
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

    // A name cut at a NUL would extract "csv/a" although the archive lists another name.
    void entradaComNulRecusada()
    {
        const QString arquivo = m_amb->caminho(QStringLiteral("nul.lvz"));
        criarZip(arquivo, {{"csv/novo.csv", "novo"}, {"csv/aQb.csv", "x"}});
        QByteArray bruto = lerArquivo(arquivo);
        QCOMPARE(bruto.count("aQb"), 2); // local header and central directory
        bruto.replace("aQb", QByteArray("a\0b", 3));
        escreverArquivo(arquivo, bruto);
        importacaoRecusada(arquivo);
        QVERIFY(!QFileInfo::exists(dados(QStringLiteral("csv/a"))));
    }

    // An archive larger than the free space beside the data folder is refused before anything
    // is written, saying so.
    void importacaoSemEspacoRecusada()
    {
        const QString arquivo = m_amb->caminho(QStringLiteral("grande.lvz"));
        criarZip(arquivo, {{"csv/novo.csv", QByteArray(3 << 20, 'a')}});
        definirConsultaEspacoLivre([](const QString &) { return qint64(2) << 20; });
        try {
            PacoteExportacao::substituirDados(arquivo, m_dados, [](QString) {});
            QFAIL("expected refusal");
        } catch (const Excecao &e) {
            QVERIFY2(
                e.texto().startsWith(QStringLiteral("Espaço insuficiente para importar: os dados ocupam 3 MB "
                                                    "e há 2 MB livres em ")),
                qPrintable(e.texto()));
        }
        importacaoRecusada(arquivo);
        definirConsultaEspacoLivre({});
    }

    // An import killed at each step of its swap leaves, once the next data operation has run,
    // the old data or the new complete, and nothing beside them. The start of a program may
    // have made empty sub-folders where the data folder was missing.
    void importacaoInterrompida_data()
    {
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<bool>("esqueleto");
        QTest::addColumn<bool>("fica_novo");
        QTest::newRow("extraída") << "extraida" << false << false;
        QTest::newRow("completa ao lado") << "importada" << false << false;
        QTest::newRow("antiga afastada") << "anterior" << false << true;
        QTest::newRow("antiga afastada, início recriou a pasta") << "anterior" << true << true;
        QTest::newRow("trocada") << "trocada" << false << true;
    }
    void importacaoInterrompida()
    {
        QFETCH(QString, etapa);
        QFETCH(bool, esqueleto);
        QFETCH(bool, fica_novo);
        escreverArquivo(dados(QStringLiteral("csv/marca.csv")), "velho");
        const QStringList velho = arvore(m_dados);
        const QString arquivo = m_amb->caminho(QStringLiteral("novo.lvz"));
        criarZip(arquivo, {{"csv/marca.csv", "novo"}, {"images/b.png", "b"}, {"infosPacote.txt", "i"}});
        // The copy is made complete (sub-folders and markers) before it is swapped in.
        const QStringList novo{"csv",
                               "csv/.version.txt",
                               "csv/marca.csv",
                               "images",
                               "images/.version.txt",
                               "images/b.png",
                               "infosPacote.txt",
                               "propaganda",
                               "propaganda/.version.txt"};

        ProcessoLumivox lumivox = programaDeTeste();
        lumivox.definir(QStringLiteral("LUMIVOX_PARAR_EM"), etapa);
        const auto r = lumivox.executar({QStringLiteral("importar"), arquivo, QStringLiteral("--sim")});
        QVERIFY2(r.codigo == 137, r.erro.constData());
        if (esqueleto) {
            // Something recreated the missing folder (a start, the user) before the next operation.
            QVERIFY(!QFileInfo::exists(m_dados));
            escreverArquivo(dados(QStringLiteral("csv/.version.txt")), "x");
        }

        proximaOperacao();
        QCOMPARE(arvore(m_dados), fica_novo ? novo : velho);
        QCOMPARE(lerArquivo(dados(QStringLiteral("csv/marca.csv"))),
                 QByteArray(fica_novo ? "novo" : "velho"));
        semRestos();
        criarSubPastas();
    }

    // An import that says it failed has changed nothing: the data folder is byte for byte what
    // it was, whether the archive cannot become a data folder (a file named "csv", which once
    // replaced every campaign and media file) or a step after the swap fails. The reason is on
    // standard error under the product's words.
    void importacaoQueFalhaNaoMudaNada_data()
    {
        QTest::addColumn<QString>("falharEm");
        QTest::addColumn<bool>("hostil");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("arquivo csv no lugar da pasta")
            << QString() << true << QStringLiteral("Não foi possível criar a pasta ");
        QTest::newRow("falha com a cópia completa ao lado")
            << "importada" << false << QStringLiteral("falha simulada em importada");
        QTest::newRow("falha com a antiga afastada")
            << "anterior" << false << QStringLiteral("falha simulada em anterior");
        QTest::newRow("falha com a nova no lugar")
            << "trocada" << false << QStringLiteral("falha simulada em trocada");
    }
    void importacaoQueFalhaNaoMudaNada()
    {
        QFETCH(QString, falharEm);
        QFETCH(bool, hostil);
        QFETCH(QString, motivo);
        escreverArquivo(dados(QStringLiteral("csv/CampanhaArquivos.csv")), "c1;v.mp4\n");
        escreverArquivo(dados(QStringLiteral("csv/CampanhaAgendamento.csv")), "c1;;;;\n");
        const QByteArray antes = hashArvore(m_dados);
        const QStringList arvoreAntes = arvore(m_dados);
        const QString arquivo = m_amb->caminho(QStringLiteral("falha.lvz"));
        if (hostil)
            criarZip(arquivo, {{"csv", "um arquivo"}, {"images/a.jpg", "x"}});
        else
            criarZip(arquivo, {{"csv/produto.csv", "novo"}, {"images/b.png", "b"}});

        ProcessoLumivox lumivox = programaDeTeste();
        if (!falharEm.isEmpty())
            lumivox.definir(QStringLiteral("LUMIVOX_FALHAR_EM"), falharEm);
        const auto r = lumivox.executar({QStringLiteral("importar"), arquivo, QStringLiteral("--sim")});
        const QString erro = r.textoErro();
        QCOMPARE(r.codigo, 1);
        QVERIFY2(erro.startsWith(QStringLiteral("Falha ao importar dados.\n")), qPrintable(erro));
        QVERIFY2(erro.contains(motivo), qPrintable(erro));
        QCOMPARE(arvore(m_dados), arvoreAntes);
        QCOMPARE(hashArvore(m_dados), antes);
        semRestos();
        // Nothing is left for the next operation to finish either.
        proximaOperacao();
        QCOMPARE(hashArvore(m_dados), antes);
    }

    // What runs that died left behind goes at the next data operation; nothing else does.
    void restosDeExecucoesMortasSaoRemovidos()
    {
        const QStringList restos{
            m_amb->caminho(QStringLiteral("selecionados/pacote_multimidia_selecionado.zip.tmp1a2b3c4d")),
            m_amb->caminho(QStringLiteral("selecionados/tmp/pacote_multimidia_propaganda.zip.tmpf0")),
            m_amb->caminho(QStringLiteral("tempImport/csv/produto.csv")),
            m_amb->caminho(QStringLiteral("dados.anterior-5e2a/csv/produto.csv")),
            m_amb->caminho(QStringLiteral("dados.importando/csv/produto.csv")),
            dados(QStringLiteral("csv/produto.csv.tmp9")),
            dados(QStringLiteral("images/.version.txt.tmpab")),
            m_amb->caminho(QStringLiteral("destino4/export.lvz.part")),
            m_amb->caminho(QStringLiteral("destino4/export.lvz.part.tmp77")),
        };
        const QStringList ficam{
            m_amb->caminho(QStringLiteral("selecionados/pacote_multimidia_selecionado.zip")),
            m_amb->caminho(QStringLiteral("selecionados/notas.tmp.txt")),
            m_amb->caminho(QStringLiteral("destino4/export.lvz")),
            dados(QStringLiteral("csv/produto.csv")),
            dados(QStringLiteral("propaganda/clipe.tmp1")), // the user's, whatever its name
        };
        for (const QString &caminho : restos + ficam) {
            if (!QFileInfo::exists(caminho))
                escreverArquivo(caminho, "x");
        }
        lembrarExportacaoEmCurso(m_amb->caminho(QStringLiteral("destino4/export.lvz.part")));

        proximaOperacao();
        for (const QString &caminho : restos)
            QVERIFY2(!QFileInfo::exists(caminho), qPrintable(caminho));
        for (const QString &caminho : ficam)
            QVERIFY2(QFileInfo::exists(caminho), qPrintable(caminho));
        semRestos();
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

    // A permanent error (here a missing folder; a read-only place or a missing permission alike)
    // fails at once with its reason; only an error that may pass (a folder in use) is retried
    // until the deadline. It once retried every error for a minute before saying anything.
    void renomearErroPermanenteFalhaLogo()
    {
        const QString origem = m_amb->caminho(QStringLiteral("renomear/origem"));
        QDir().mkpath(origem);
        const qsizetype tentativasAntes = lerArquivo(QStringLiteral("app.log")).count("de renomear falhou");
        try {
            PacoteExportacao::tryToRename(origem, m_amb->caminho(QStringLiteral("renomear/nao/existe")));
            QFAIL("expected failure");
        } catch (const Excecao &e) {
            QVERIFY2(e.texto().startsWith(QStringLiteral("Não foi possível renomear o arquivo - ")),
                     qPrintable(e.texto()));
            QVERIFY2(e.texto().endsWith(QStringLiteral(": arquivo ou pasta não encontrado")),
                     qPrintable(e.texto()));
        }
        QCOMPARE(lerArquivo(QStringLiteral("app.log")).count("de renomear falhou"), tentativasAntes);
        QVERIFY(QFileInfo(origem).isDir());
    }
};

QTEST_GUILESS_MAIN(TstExportacao)
#include "tst_exportacao.moc"
