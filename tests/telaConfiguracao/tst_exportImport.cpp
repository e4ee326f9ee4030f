/*
 * Drives the configuration screen's export and import buttons from click to finished run, and
 * checks the notices, the log, the progress controller and the folder left behind. The two pickers
 * are replaced once by lambdas that return the answer stored in the fixture and record how they
 * were asked, so a case sets its answer before it clicks. The cases share one window and one data
 * folder. The first case imports over that folder, and cases that must leave it alone compare it
 * with a snapshot taken at their own start. Runs go on after the click returns, so their end is
 * awaited through the notice on display.
 */
#include "AjudaDialogos.h"
#include "AmbienteTeste.h"
#include "AvisosTeste.h"
#include "JanelaTeste.h"

#include "base/tarefas.h"
#include "controller/ListaCampanhasController.h"
#include "db/iniciarTabelas.h"
#include "logs/LogOutputs.h"
#include "logs/loggers.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "screens/TelaConfiguracao.h"
#include "screens/campanha/TelaCampanha.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "utils/progresso/PercentBarController.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/seletores_uteis.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// Record of the calls made to one replaced picker. The count tells "asked once" from "not asked at
// all", and the texts are those of the latest call.
struct ChamadaSeletor
{
    int vezes = 0;
    QString titulo;
    QString inicio;
    // Stays empty for the folder picker, which is given no filter.
    QString filtro;
};

} // namespace

// The export and import flows of the configuration screen, with the pickers replaced.
class TstExportImport : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;
    QString m_dados;
    ChamadaSeletor m_pasta;
    ChamadaSeletor m_arquivo;
    // What the replaced folder picker returns. Empty stands for a cancelled choice, and init()
    // puts it back to empty, so a case that wants a choice has to set one.
    std::optional<QString> m_respostaPasta;
    std::optional<QString> m_respostaArquivo;

    QString dados(const QString &rel) const { return m_dados + QLatin1Char('/') + rel; }

    // The caller owns the screen although the window is handed in; the cases hold it in a
    // unique_ptr so that it is gone before the next case opens its own.
    TelaConfiguracao *abrirTela() { return abrirTelaConfiguracao(m_ambiente->janela()); }

    // findChild gives null for an unknown object name and callers use the result directly, so nome
    // has to match the button's objectName.
    static QPushButton *botao(QWidget *tela, const char *nome)
    {
        return tela->findChild<QPushButton *>(QString::fromLatin1(nome));
    }

    // Flushes first, since lines still buffered by the logger would be absent from the file read
    // here.
    static QByteArray log()
    {
        fileOutputApp().flushLog();
        return lerArquivo(QStringLiteral("app.log"));
    }

    // Writes the campaign's row in both files under the same name: "Natal" gives "Natal;natal.png"
    // and "Natal;;;;". Earlier contents are replaced, so one campaign is left, which the list size
    // of 1 checked after the import relies on.
    void escreverCampanha(const QByteArray &nome)
    {
        escreverArquivo(dados(QStringLiteral("csv/CampanhaArquivos.csv")), nome + ";natal.png\n");
        escreverArquivo(dados(QStringLiteral("csv/CampanhaAgendamento.csv")), nome + ";;;;\n");
    }

private slots:
    void initTestCase()
    {
        m_ambiente = std::make_unique<JanelaTeste>(QSize(1000, 900));
        m_dados = m_ambiente->criarPastaDados();
        escreverArquivo(dados(QStringLiteral("csv/produto.csv")), "1;Café\n");
        // Not a playable video; the export just has to carry its bytes.
        escreverArquivo(dados(QStringLiteral("propaganda/v.mp4")), QByteArray(2000, 'v'));
        // Taller than the prepared copy on purpose: 600 pixels here against the 400 checked after
        // the import, so the two can be told apart.
        QImage imagem(800, 600, QImage::Format_RGB32);
        imagem.fill(Qt::darkCyan);
        QVERIFY(imagem.save(dados(QStringLiteral("images/natal.png"))));
        escreverCampanha("Natal");
        // The controller reads the campaign files, so this comes after they are written and is
        // waited for before a case opens a screen.
        executarAteFim(listaCampanhasController().updateListUI());

        // Never a real dialog: the pickers answer what the case sets and note how they were asked.
        substituirSeletorPasta([this](const QString &titulo, const QString &inicio) {
            // The old count is read before the assignment replaces the record, so vezes grows by
            // one per call while the texts are overwritten.
            m_pasta = {m_pasta.vezes + 1, titulo, inicio, {}};
            return m_respostaPasta;
        });
        substituirSeletorArquivo([this](const QString &titulo, const QString &inicio, const QString &filtro) {
            m_arquivo = {m_arquivo.vezes + 1, titulo, inicio, filtro};
            return m_respostaArquivo;
        });
    }

    // Runs before each case. Clearing the records makes a count such as "asked once" belong to one
    // case, and clearing the answers keeps a choice from leaking into the next one.
    void init()
    {
        m_pasta = {};
        m_arquivo = {};
        m_respostaPasta.reset();
        m_respostaArquivo.reset();
        estadoInicialTelaConfiguracao(m_dados);
    }

    // A full round trip: export, change the data, decline the import, accept it, and compare the
    // folder with its state at the export.
    void exportarEImportar()
    {
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        QVERIFY(tela);
        QPushButton *exportar = botao(tela.get(), "botaoExportar");
        QPushButton *importar = botao(tela.get(), "botaoImportar");
        QVERIFY(exportar->isEnabled() && importar->isEnabled());
        const QString destino = m_ambiente->caminho(QStringLiteral("destino"));
        QDir().mkpath(destino);
        m_respostaPasta = destino;

        exportar->click();
        QCOMPARE(m_pasta.titulo, QStringLiteral("Selecionar Pasta"));
        QCOMPARE(m_pasta.inicio, QStringLiteral("./"));
        QVERIFY(!exportar->isEnabled()); // the run is under way
        // The export goes on after click() returns; the success notice marks its end, with up to
        // 30 seconds allowed.
        QTRY_COMPARE_WITH_TIMEOUT(avisoAtual(), QStringLiteral("Dados exportados com sucesso."), 30000);
        QCOMPARE(QDir(destino).entryList(QDir::Files), QStringList{QStringLiteral("export.lvz")});
        // The chosen folder is remembered, and the import picker opened further down starts from
        // it.
        QCOMPARE(tela->ultimaPastaEscolhida(), destino);
        QVERIFY(exportar->isEnabled() && importar->isEnabled());
        QVERIFY(log().contains("Pasta para exportação selecionada: [" + destino.toUtf8() + "]."));

        // The data changes after the export and the campaign list has unsaved changes.
        const QStringList exportado = arvore(m_dados);
        // Three kinds of change are made for the import to undo: a file with new content, an added
        // file and a renamed campaign. The snapshot above is taken before them.
        escreverArquivo(dados(QStringLiteral("csv/produto.csv")), "2;Chá\n");
        escreverArquivo(dados(QStringLiteral("propaganda/novo.mp4")), "n");
        escreverCampanha("Outra");
        executarAteFim(listaCampanhasController().updateListUI());
        // Set by hand to look like unsaved campaigns; the import has to turn it back to true.
        listaCampanhasController().setIsAllSaved(false);

        const QString arquivo = destino + QStringLiteral("/export.lvz");
        m_respostaArquivo = arquivo;
        DialogoVisto visto;
        // Armed before the click because the dialog opens and is answered within it: visto is
        // already filled when click() returns.
        responderDialogoAcao(visto, "botaoNegativo");
        // Without this the export's success notice would still be on display and the check for an
        // empty notice below would fail.
        limparAviso();
        importar->click();
        QCOMPARE(m_arquivo.titulo, QStringLiteral("Selecionar Arquivo de Importação"));
        QCOMPARE(m_arquivo.inicio, destino); // where the export went
        QVERIFY(m_arquivo.filtro.contains(QStringLiteral("(*.lvz)")));
        QCOMPARE(visto.titulo, QStringLiteral("Importar Dados"));
        QCOMPARE(visto.mensagem,
                 QStringLiteral("Seus dados atuais serão substituído ao realizar a importação. "
                                "Deseja continuar?"));
        QCOMPARE(visto.positivo, QStringLiteral("Continuar"));
        QCOMPARE(visto.negativo, QStringLiteral("Cancelar"));
        // "Cancelar" changes nothing.
        QTest::qWait(50);
        // The 50 ms above give an import started in spite of "Cancelar" time to show a notice or a
        // bar.
        QVERIFY(avisoAtual().isEmpty());
        QCOMPARE(lerArquivo(dados(QStringLiteral("csv/produto.csv"))), QByteArray("2;Chá\n"));
        QVERIFY(!progressImportOrExportController().getShowPercentBar());

        // No notice needs clearing this time, as the check above found none.
        quandoAbrirDialogo([](QWidget *d) { botaoDoDialogo(d, "botaoPositivo")->click(); });
        importar->click();
        // After an import the remembered choice is the full path of the file, not its folder.
        QCOMPARE(tela->ultimaPastaEscolhida(), arquivo);
        QTRY_COMPARE_WITH_TIMEOUT(avisoAtual(), QStringLiteral("Dados importados com sucesso."), 30000);
        QVERIFY(!progressImportOrExportController().getShowPercentBar());
        QVERIFY(importar->isEnabled());
        QCOMPARE(lerArquivo(dados(QStringLiteral("csv/produto.csv"))), QByteArray("1;Café\n"));
        // This file was added after the export, so its absence shows that the import replaces the
        // folder's contents rather than merging into them.
        QVERIFY(!QFile::exists(dados(QStringLiteral("propaganda/novo.mp4"))));
        QVERIFY(QFile::exists(dados(QStringLiteral("infosPacote.txt"))));
        // The file carries the resized copy of the image.
        QCOMPARE(QImage(dados(QStringLiteral("images/natal.png"))).height(), 400);
        // infosPacote.txt arrives with the import and was not in the folder at the export, so it
        // is taken out before the two listings are compared.
        QStringList importado = arvore(m_dados);
        importado.removeAll(QStringLiteral("infosPacote.txt"));
        QCOMPARE(importado, exportado);
        // The import reads the chosen file without using it up.
        QVERIFY(QFile::exists(arquivo));
        QVERIFY(log().contains("Importação finalizada."));

        // The campaign list follows the imported files, and the pending changes are gone with
        // the old data: a campaign screen opened now shows no pending banner.
        QTRY_VERIFY(listaCampanhasController().getListaCampanhas()->size() == 1 &&
                    listaCampanhasController().getListaCampanhas()->first()->nomeCampanha ==
                        QLatin1String("Natal"));
        QVERIFY(listaCampanhasController().getIsAllSaved());
        // The configuration screen is destroyed before the campaign screen opens in the same
        // window.
        tela.reset();
        auto campanhas = std::make_unique<TelaCampanha>(m_ambiente->janela());
        campanhas->resize(m_ambiente->janela()->size());
        campanhas->show();
        QTRY_COMPARE(campanhas->tiles().size(), 1);
        // The banner is hidden by collapsing its height, so a maximum of 0 means that it does not
        // show.
        QCOMPARE(campanhas->caixaBanner()->maximumHeight(), 0);
        QVERIFY(!campanhas->botaoSalvar()->isEnabled());
    }

    // init() left both answers empty, so each picker reports a cancelled choice. The screen may
    // log it but must not change data, open a dialog or show a bar.
    void seletoresCancelados()
    {
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        const QStringList antes = arvore(m_dados);
        int barras = 0;
        // Changes are counted instead of reading the flag at the end: a bar shown and hidden again
        // would leave the flag false.
        connect(&progressImportOrExportController(), &PercentBarController::showPercentBarChanged, tela.get(),
                [&] { ++barras; });
        bool dialogo = false;
        quandoAbrirDialogo(
            [&](QWidget *d) {
                // An unexpected dialog is noted and closed, so that the case fails on the flag
                // rather than waiting on the dialog.
                dialogo = true;
                botaoDoDialogo(d, "botaoNegativo")->click();
            },
            QDeadlineTimer(300)); // gone before the check below: no dialog may open at all
        botao(tela.get(), "botaoExportar")->click();
        botao(tela.get(), "botaoImportar")->click();
        // 400 ms outlasts the 300 ms deadline above, so a late dialog is still noticed before the
        // flag is read.
        QTest::qWait(400);
        QCOMPARE(m_pasta.vezes, 1);
        QCOMPARE(m_arquivo.vezes, 1);
        QVERIFY(!dialogo);
        QCOMPARE(barras, 0);
        QVERIFY(avisoAtual().isEmpty());
        // The starting value, unchanged because a cancelled picker is not remembered as a choice.
        QCOMPARE(tela->ultimaPastaEscolhida(), QStringLiteral("./"));
        QCOMPARE(arvore(m_dados), antes);
        const QByteArray registro = log();
        QVERIFY(registro.contains("Pasta para exportação não selecionado para exportação."));
        QVERIFY(registro.contains("Arquivo para importação não selecionado."));
    }

    void falhas()
    {
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        const QStringList antes = arvore(m_dados);
        // arvore() lists paths and not contents, so the content of one file is kept beside it.
        const QByteArray produto = lerArquivo(dados(QStringLiteral("csv/produto.csv")));

        // A file that is not an archive: the data stays as it was.
        const QString estranho = m_ambiente->caminho(QStringLiteral("estranho/export.lvz"));
        // Plain text under the expected extension: the name passes, so the refusal has to come
        // from the content.
        escreverArquivo(estranho, "isto não é um arquivo zip");
        m_respostaArquivo = estranho;
        quandoAbrirDialogo([](QWidget *d) { botaoDoDialogo(d, "botaoPositivo")->click(); });
        botao(tela.get(), "botaoImportar")->click();
        QString titulo;
        // The product's words, then why (it was only in app.log).
        QTRY_COMPARE_WITH_TIMEOUT(
            avisoAtual(&titulo),
            QStringLiteral("Falha ao importar dados.\nArquivo de importação inválido (não é um ZIP): ") +
                estranho,
            30000);
        QCOMPARE(titulo, QStringLiteral("Erro"));
        QCOMPARE(arvore(m_dados), antes);
        QCOMPARE(lerArquivo(dados(QStringLiteral("csv/produto.csv"))), produto);
        QCOMPARE(lerArquivo(estranho), QByteArray("isto não é um arquivo zip"));
        QVERIFY(!progressImportOrExportController().getShowPercentBar());
        QVERIFY(botao(tela.get(), "botaoImportar")->isEnabled());
        QVERIFY(log().contains("Falha no processo de importação - "));

        // No data folder: the export fails and writes nothing.
        limparAviso();
        // Cleared while the screen is already open, so the export has to meet the absent folder at
        // the click or later.
        getParametroPastaUnificada().setParametro(std::nullopt);
        const QString destino = m_ambiente->caminho(QStringLiteral("semDados"));
        QDir().mkpath(destino);
        m_respostaPasta = destino;
        botao(tela.get(), "botaoExportar")->click();
        QTRY_COMPARE_WITH_TIMEOUT(avisoAtual(),
                                  QStringLiteral("Falha ao exportar os dados.\nPasta de dados não definida. "
                                                 "Selecione uma em Configurações."),
                                  30000);
        // Not even a partly written archive may be left in the chosen folder.
        QVERIFY(QDir(destino).isEmpty());
        QVERIFY(botao(tela.get(), "botaoExportar")->isEnabled());
        QVERIFY(log().contains("Falha no processo de exportação - "));
    }

    // A data update run and an export write the same resized images: neither starts while the
    // other runs, and the notice names the run under way.
    void atualizacaoEExportacaoSeRecusam()
    {
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        PercentBarController &atualizacao = progressAtualizacaoController();
        // Holding the reservation stands for an update run without doing its work. The unique_ptr
        // lets reset() end it at a chosen point; the check below confirms that it was granted.
        auto emAtualizacao = std::make_unique<ReservaOperacao>(
            CoordenadorOperacoes::instancia().reservar(OperacaoDados::atualizacao));
        QVERIFY(*emAtualizacao);
        m_respostaPasta = m_ambiente->caminho(QStringLiteral("recusada"));
        QVERIFY(botao(tela.get(), "botaoExportar")->isEnabled()); // only its own section disables
        botao(tela.get(), "botaoExportar")->click();
        QString titulo;
        // Read without waiting, because a refusal shows its notice before click() returns.
        QCOMPARE(avisoAtual(&titulo),
                 QStringLiteral("Aguarde o fim da atualização dos dados antes de exportar."));
        QCOMPARE(titulo, QStringLiteral("Atualização em andamento"));
        // The refusal comes before the picker, so nobody chooses a folder for an export that
        // cannot start.
        QCOMPARE(m_pasta.vezes, 0);
        QVERIFY(!progressImportOrExportController().getShowPercentBar());
        limparAviso();
        botao(tela.get(), "botaoImportar")->click();
        QCOMPARE(avisoAtual(&titulo),
                 QStringLiteral("Aguarde o fim da atualização dos dados antes de importar."));
        QCOMPARE(m_arquivo.vezes, 0);
        QVERIFY(!progressImportOrExportController().getShowPercentBar());
        // Given back before the import is reserved, since these operations exclude one another.
        emAtualizacao.reset();

        // An import under way refuses "Atualizar" too.
        limparAviso();
        auto emImportacao = std::make_unique<ReservaOperacao>(
            CoordenadorOperacoes::instancia().reservar(OperacaoDados::importacao));
        QVERIFY(*emImportacao);
        botao(tela.get(), "botaoAtualizar")->click();
        QCOMPARE(avisoAtual(&titulo),
                 QStringLiteral("Aguarde o fim da importação dos dados antes de atualizar."));
        QCOMPARE(titulo, QStringLiteral("Importação em andamento"));
        QVERIFY(!atualizacao.getShowPercentBar());
        emImportacao.reset();

        // A real export under way refuses "Atualizar".
        limparAviso();
        const QString destino = m_ambiente->caminho(QStringLiteral("durante"));
        QDir().mkpath(destino);
        m_respostaPasta = destino;
        botao(tela.get(), "botaoExportar")->click();
        // The bar is up as soon as click() returns, so the next click meets the running export
        // without any wait.
        QVERIFY(progressImportOrExportController().getShowPercentBar());
        botao(tela.get(), "botaoAtualizar")->click();
        QCOMPARE(avisoAtual(&titulo),
                 QStringLiteral("Aguarde o fim da exportação dos dados antes de atualizar."));
        QCOMPARE(titulo, QStringLiteral("Exportação em andamento"));
        QVERIFY(!atualizacao.getShowPercentBar());
        // The refused update leaves the export undisturbed, and waiting here lets it end before
        // the screen is destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(avisoAtual(), QStringLiteral("Dados exportados com sucesso."), 30000);
        QVERIFY(QFile::exists(destino + QStringLiteral("/export.lvz")));
    }
};

// Creates the application object and runs the private slots. The moc file is included below
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstExportImport)
#include "tst_exportImport.moc"
