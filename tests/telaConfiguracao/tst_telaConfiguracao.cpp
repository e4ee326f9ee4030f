/*
 * Checks the configuration screen's texts, warnings, progress bars, data update, network
 * information, server log and server start. Each case starts with no data folder, opens its own
 * screen, finds widgets by object name and clicks them as a person would. The screen reflects
 * state kept outside it, in parameters, progress controllers, the campaign list, the operation
 * coordinator and the server, so the cases set that state and then read the screen or the notice.
 * That state outlives a screen, which is why cases put values back or wait for a run to end before
 * they return.
 */
#include "AjudaDialogos.h"
#include "AmbienteTeste.h"
#include "AvisosTeste.h"
#include "JanelaTeste.h"

#include "controller/ListaCampanhasController.h"
#include "controller/midiasNaoUtilizadas.h"
#include "db/iniciarTabelas.h"
#include "logs/loggers.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/pastaDados.h"
#include "screens/TelaConfiguracao.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "utils/progresso/PercentBarController.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/Interruptor.h"
#include "widgedsUteis/LoadingBarUtil.h"
#include "widgedsUteis/LogViewTV.h"
#include "widgedsUteis/seletores_uteis.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTextDocumentFragment>

#include <QScopeGuard>
#include <QScrollArea>
#include <QTcpServer>

#include <memory>

namespace {
// Empty campaign files, as a data folder has once its campaigns were saved: the clean-up of
// unused media runs only on campaign files that were read.
void semCampanhas(const QString &pasta)
{
    escreverArquivo(pasta + QStringLiteral("/csv/CampanhaArquivos.csv"), {});
    escreverArquivo(pasta + QStringLiteral("/csv/CampanhaAgendamento.csv"), {});
}
} // namespace

// A case that needs a data folder either sets the parameter before it opens the screen or picks
// one on the open screen through escolherPastaDados().
class TstTelaConfiguracao : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;

    TelaConfiguracao *abrirTela() { return abrirTelaConfiguracao(m_ambiente->janela()); }

    // Gathers the texts of labels and buttons, hidden ones included, because findChildren does not
    // look at visibility. A text found here is present on the screen but not necessarily in sight.
    static QStringList textos(QWidget *w)
    {
        QStringList t;
        for (QLabel *l : w->findChildren<QLabel *>())
            t << l->text();
        for (QPushButton *b : w->findChildren<QPushButton *>())
            t << b->text();
        return t;
    }

private slots:
    void initTestCase() { m_ambiente = std::make_unique<JanelaTeste>(QSize(1000, 900)); }

    // Passing nullopt leaves no data folder chosen, which textosDaTela() and the first refusal in
    // atualizarRecusado() depend on.
    void init() { estadoInicialTelaConfiguracao(std::nullopt); }

    void textosDaTela()
    {
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        QVERIFY(tela);
        const QStringList t = textos(tela.get());
        // Each text is looked up on its own, so the order on the screen is not checked and a
        // failure prints the text that was not found.
        for (const QString &esperado :
             {QStringLiteral("Pasta de Dados"),
              QStringLiteral(
                  "Selecione a pasta onde serão armazenados os CSVs (produtos e sugestões), Imagens dos "
                  "Produtos e Propagandas (imagens e videos)."),
              QStringLiteral("Selecionar Pasta"), QStringLiteral("Atualizar Dados no Servidor"),
              QStringLiteral(
                  "Após alterar campanhas ou carregar informações de produtos, é necessário atualizar os "
                  "dados no servidor."),
              QStringLiteral("Atualizar"), QStringLiteral("Importar/Exportar Dados"),
              QStringLiteral("Carregar dados ou gerar arquivo de exportação."),
              QStringLiteral("Importar Dados"), QStringLiteral("Exportar Dados"),
              QStringLiteral("Servidor Multimídia"), QStringLiteral("* Servidor Offline"),
              QStringLiteral("Iniciar servidor ao ligar"), QStringLiteral("Iniciar Servidor"),
              QStringLiteral("Informações de Rede"), QStringLiteral("Verificar Registros")})
            QVERIFY2(t.contains(esperado), qPrintable(esperado));
        // The label holds rich text; it is turned into plain text so that the comparison does not
        // depend on the markup.
        auto *pasta = tela->findChild<QLabel *>(QStringLiteral("pastaAtual"));
        QCOMPARE(QTextDocumentFragment::fromHtml(pasta->text()).toPlainText(),
                 QStringLiteral("Pasta atual: Nenhuma pasta selecionada"));
        auto *ultima = tela->findChild<QLabel *>(QStringLiteral("ultimaAtualizacao"));
        QCOMPARE(QTextDocumentFragment::fromHtml(ultima->text()).toPlainText(),
                 QStringLiteral("Última atualização dos dados: Sem Dados"));
        QVERIFY(!tela->findChild<QWidget *>(QStringLiteral("avisoPastaPadrao"))->isVisible());
    }

    void avisoDaPastaPadrao()
    {
        // The folder has to exist on disk as well as be named by the parameter, or the screen does
        // not treat it as the default one.
        const QString exemplo = getPastaImportacaoDefault();
        QDir().mkpath(exemplo);
        // Set before the screen opens, so the warning has to be there from the start and not just
        // after a choice.
        getParametroPastaUnificada().setParametro(exemplo);
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        QVERIFY(tela->usandoPastaPadrao());
        QVERIFY(tela->findChild<QWidget *>(QStringLiteral("avisoPastaPadrao"))->isVisible());
        const QString outra = m_ambiente->caminho(QStringLiteral("outra"));
        QDir().mkpath(outra);
        // One choice has three effects checked below: the warning goes at once, the parameter
        // takes the new path, and the subfolders are created in it.
        tela->escolherPastaDados(outra);
        QVERIFY(!tela->findChild<QWidget *>(QStringLiteral("avisoPastaPadrao"))->isVisible());
        QCOMPARE(getParametroPastaUnificada().getParametro(), std::optional<QString>(outra));
        QVERIFY(QDir(outra + QStringLiteral("/propaganda")).exists());
        // Without the example folder the warning never shows, even when the parameter names it.
        QDir(exemplo).removeRecursively();
        // Same path as at the start of the case, but its folder has just been removed, so the
        // answer is now false. No path at all gives false too.
        QVERIFY(!TelaConfiguracao::isUsingPastaDefault(exemplo));
        QVERIFY(!TelaConfiguracao::isUsingPastaDefault(std::nullopt));
    }

    // No real run takes place: the case moves the two progress controllers by hand and reads what
    // the bars and buttons make of it.
    void barrasSeguemOsControladores()
    {
        PercentBarController &atualizacao = progressAtualizacaoController();
        // Seven steps in total and none taken yet; the first progredirEtapa() below makes it
        // "(1/7)".
        atualizacao.initialSettingsBarraDeProgresso(7, QStringLiteral("Atualizando"));
        atualizacao.setShowPercentBar(true);
        atualizacao.progredirEtapa(QStringLiteral("Preparando dados..."));
        // A screen opened during the run shows the bar at once.
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        auto *botaoAtualizar = tela->findChild<QPushButton *>(QStringLiteral("botaoAtualizar"));
        auto *importar = tela->findChild<QPushButton *>(QStringLiteral("botaoImportar"));
        auto *exportar = tela->findChild<QPushButton *>(QStringLiteral("botaoExportar"));
        // The bars are told apart by position: the update section's comes first and the
        // import/export one second. Changing the order of the sections would swap them here.
        const auto barras = tela->findChildren<LoadingBarUtil *>();
        QCOMPARE(barras.size(), 2);
        LoadingBarUtil *barraAtualizacao = barras.at(0);
        LoadingBarUtil *barraImportExport = barras.at(1);
        QVERIFY(!botaoAtualizar->isEnabled());
        QVERIFY(barraAtualizacao->isVisible());
        QVERIFY(!barraImportExport->isVisible());
        QCOMPARE(barraAtualizacao->textoLinha(), QStringLiteral("Atualizando: (1/7) Preparando dados..."));

        atualizacao.progredirEtapa(QStringLiteral("Ajustando imagens..."));
        QCOMPARE(barraAtualizacao->textoLinha(), QStringLiteral("Atualizando: (2/7) Ajustando imagens..."));
        // Two steps of seven, about 0.286. QCOMPARE compares doubles with a tolerance, so rounding
        // does not matter.
        QCOMPARE(barraAtualizacao->dados().percentual, 2.0 / 7.0);
        // 177 seconds are 2 times 60 plus 57, shown as "2min57s".
        atualizacao.setTempoEstimado(177);
        QVERIFY(barraAtualizacao->estimativaVisivel());
        QCOMPARE(barraAtualizacao->textoEstimativa(), QStringLiteral("Tempo estimado: 2min57s"));
        // Zero means that there is no estimate, so the line is hidden instead of showing a time of
        // nothing.
        atualizacao.setTempoEstimado(0);
        QVERIFY(!barraAtualizacao->estimativaVisivel());

        PercentBarController &importExport = progressImportOrExportController();
        importExport.initialSettingsBarraDeProgresso(3, QStringLiteral("Exportando"));
        importExport.setShowPercentBar(true);
        // Import and export share one controller, so a run of either disables both buttons.
        QVERIFY(!importar->isEnabled() && !exportar->isEnabled());
        // With no step taken yet the line has the title alone, without a "(0/3)".
        QCOMPARE(barraImportExport->textoLinha(), QStringLiteral("Exportando..."));
        // Ending one run frees its own button and bar; the checks that follow show that the other
        // section stays busy.
        atualizacao.setShowPercentBar(false);
        QVERIFY(botaoAtualizar->isEnabled());
        QVERIFY(!barraAtualizacao->isVisible());
        QVERIFY(!importar->isEnabled());
        // The controllers are shared with later cases, so neither is left showing a bar.
        importExport.setShowPercentBar(false);
        QVERIFY(!barraImportExport->isVisible());
    }

    // Three refusals in turn on the same button: no folder, pending campaigns, another operation
    // under way. Each obstacle is cleared before the next is put in place, so each notice has a
    // single cause.
    void atualizarRecusado()
    {
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        auto *botao = tela->findChild<QPushButton *>(QStringLiteral("botaoAtualizar"));
        botao->click();
        QString titulo;
        QCOMPARE(avisoAtual(&titulo), QStringLiteral("Selecione uma pasta"));
        QCOMPARE(titulo, QStringLiteral("Erro"));
        QVERIFY(
            lerArquivo(m_ambiente->caminho(QStringLiteral("app.log"))).contains("Nenhuma pasta selecionada"));

        const QString pasta = m_ambiente->caminho(QStringLiteral("dados"));
        QDir().mkpath(pasta);
        // Removes the first obstacle on the screen already open; the same button now gets as far
        // as the campaign check.
        tela->escolherPastaDados(pasta);
        listaCampanhasController().setIsAllSaved(false);
        botao->click();
        QCOMPARE(avisoAtual(), QStringLiteral("Não é possível atualizar os dados no servidor com campanhas "
                                              "pendentes.\nSalve as campanhas ou descarte as alterações."));
        // A refused update must not have started the progress display.
        QVERIFY(!progressAtualizacaoController().getShowPercentBar());

        // An export under way refuses the update and says so.
        listaCampanhasController().setIsAllSaved(true);
        // Held in a local variable, so it is released when the case ends and does not block the
        // updates of later cases.
        ReservaOperacao exportacao = CoordenadorOperacoes::instancia().reservar(OperacaoDados::exportacao);
        QVERIFY(exportacao);
        botao->click();
        QCOMPARE(avisoAtual(&titulo),
                 QStringLiteral("Aguarde o fim da exportação dos dados antes de atualizar."));
        QCOMPARE(titulo, QStringLiteral("Exportação em andamento"));
        QVERIFY(!progressAtualizacaoController().getShowPercentBar());
    }

    // Runs the update three times on one folder: keeping the unused files, removing them, and with
    // campaign files that cannot be read. Each run has to end before the next click, or that click
    // would be refused.
    void limpezaDePropagandas()
    {
        const QString pasta = m_ambiente->caminho(QStringLiteral("dadosLimpeza"));
        QDir().mkpath(pasta);
        // criarSubPastas() takes no path and works on the folder in the parameter, so the
        // parameter is set first.
        getParametroPastaUnificada().setParametro(pasta);
        criarSubPastas();
        // One campaign that uses none of the files (no campaign at all, with media there, is
        // what emptied files look like: no clean-up runs on it).
        escreverArquivo(pasta + QStringLiteral("/csv/CampanhaArquivos.csv"), "c1;outro.mp4\n");
        escreverArquivo(pasta + QStringLiteral("/csv/CampanhaAgendamento.csv"), "c1;;;;\n");
        const QString propaganda = pasta + QStringLiteral("/propaganda");
        for (const char *nome : {"a.mp4", "b.jpg", "c.png"})
            escreverArquivo(propaganda + QLatin1Char('/') + QLatin1String(nome), "x");
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());

        DialogoVisto visto;
        // Armed before the click, since the dialog is answered within it and its texts are
        // compared right after.
        responderDialogoAcao(visto, "botaoNegativo");
        tela->findChild<QPushButton *>(QStringLiteral("botaoAtualizar"))->click();
        QCOMPARE(visto.titulo, QStringLiteral("Arquivo(s) Não Utilizado(s)"));
        QCOMPARE(visto.mensagem,
                 QStringLiteral("O(s) seguinte(s) arquivo(s) da pasta de Propagandas não são utlizado(s) "
                                "em nenhuma campanha: 'a.mp4', 'b.jpg', 'c.png'.\nDeseja excluí-lo(s)?"));
        QCOMPARE(visto.positivo, QStringLiteral("Excluir Arquivo(s)"));
        QCOMPARE(visto.negativo, QStringLiteral("Manter Arquivo(s)"));
        // "Manter" keeps the files and the update still runs to its end (bar shown, then hidden).
        QTRY_VERIFY_WITH_TIMEOUT(!progressAtualizacaoController().getShowPercentBar() &&
                                     CamadaAvisos::instancia().avisoAtual(),
                                 20000);
        // A hidden bar is also what the screen shows before a run starts; a step count above zero
        // proves that this one advanced.
        QVERIFY(progressAtualizacaoController().getContadorEtapas() > 0);
        QVERIFY(QFile::exists(propaganda + QStringLiteral("/a.mp4")));

        // Clears the first run's notice so that the wait for "Guardado(s) em" cannot be met by old
        // text.
        limparAviso();
        quandoAbrirDialogo([&](QWidget *d) { botaoDoDialogo(d, "botaoPositivo")->click(); });
        tela->findChild<QPushButton *>(QStringLiteral("botaoAtualizar"))->click();
        // The files are moved after the click has returned, so their disappearance is awaited.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(propaganda + QStringLiteral("/c.png")), 10000);
        QVERIFY(!QFile::exists(propaganda + QStringLiteral("/a.mp4")));
        // This file sits in the same folder but is not media: the dialog did not list it and the
        // clean-up leaves it in place.
        QVERIFY(QFile::exists(propaganda + QStringLiteral("/.version.txt")));
        // Moved aside, not deleted; the run's notice says where.
        const QStringList guardadas =
            QDir(pasta + QStringLiteral("/.lumivox-removidos")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Exactly one folder, from this clean-up; the earlier run, answered with "Manter", made
        // none.
        QCOMPARE(guardadas.size(), 1);
        const QString guardada = pasta + QStringLiteral("/.lumivox-removidos/") + guardadas.first();
        // Sorted by name so that the order does not depend on the file system. The three names
        // show that the whole offered list was moved.
        QCOMPARE(QDir(guardada).entryList(QDir::Files, QDir::Name), (QStringList{"a.mp4", "b.jpg", "c.png"}));
        QTRY_VERIFY_WITH_TIMEOUT(avisoAtual().contains(QStringLiteral("Guardado(s) em ") + guardada), 20000);
        // The bar shows only once the deletion is done: the run has ended when the coordinator is free.
        QTRY_VERIFY_WITH_TIMEOUT(!CoordenadorOperacoes::instancia().verificar(OperacaoDados::atualizacao),
                                 20000);
        QVERIFY(!progressAtualizacaoController().getShowPercentBar());
        // The waiting layer closes a little after the run; the next click has to find the screen
        // free.
        QTRY_VERIFY_WITH_TIMEOUT(!CamadaAvisos::instancia().esperaVisivel(), 5000);

        // A damaged campaign file: nothing is offered nor deleted, and the run's notice says why.
        escreverArquivo(pasta + QStringLiteral("/csv/CampanhaArquivos.csv"), "lixo;a.mp4\nmais lixo\n");
        // The two files no longer agree: one names "lixo" and the other "outra", and the second
        // row of the first file has no separator.
        escreverArquivo(pasta + QStringLiteral("/csv/CampanhaAgendamento.csv"), "outra;;;;\n");
        // A new file that no campaign names. With readable campaign files it would be offered for
        // deletion, so its survival is what this part checks.
        escreverArquivo(propaganda + QStringLiteral("/d.mp4"), "x");
        limparAviso();
        QString titulo;
        // Shared rather than local because the watcher may live up to 15 seconds, longer than the
        // case itself. Its copy of the pointer keeps the flag valid even then.
        auto dialogo = std::make_shared<bool>(false);
        quandoAbrirDialogo(
            [dialogo](QWidget *d) {
                *dialogo = true;
                botaoDoDialogo(d, "botaoNegativo")->click();
            },
            QDeadlineTimer(15000));
        tela->findChild<QPushButton *>(QStringLiteral("botaoAtualizar"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(avisoAtual(&titulo).startsWith(QStringLiteral(
                                     "As campanhas não puderam ser lidas; nenhum arquivo foi excluído.")),
                                 20000);
        QCOMPARE(titulo, QStringLiteral("Dados atualizados com avisos"));
        // Checked after the notice, when the run is past the point where the dialog would have
        // opened.
        QVERIFY(!*dialogo);
        QVERIFY(QFile::exists(propaganda + QStringLiteral("/d.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(!CoordenadorOperacoes::instancia().verificar(OperacaoDados::atualizacao),
                                 20000);
    }

    // A picture that cannot be prepared turns the success notice into a warning naming it.
    void atualizarComImagemIgnorada()
    {
        const QString pasta = m_ambiente->caminho(QStringLiteral("dadosImagemRuim"));
        QDir().mkpath(pasta);
        getParametroPastaUnificada().setParametro(pasta);
        criarSubPastas();
        // No media is added either, so there is nothing unused to offer and no dialog interrupts
        // the run.
        semCampanhas(pasta);
        // The extension makes it count as an image while the content cannot be decoded, so the
        // failure comes when it is read.
        escreverArquivo(pasta + QStringLiteral("/images/quebrada.png"), "não é uma imagem");
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        tela->findChild<QPushButton *>(QStringLiteral("botaoAtualizar"))->click();
        // A notice of an earlier test's run may still come first.
        QString titulo;
        QTRY_COMPARE_WITH_TIMEOUT(
            avisoAtual(&titulo),
            QStringLiteral("1 imagem(ns) não preparada(s), fora da lista de imagens e dos "
                           "pacotes:\nquebrada.png: não foi possível ler a imagem (arquivo "
                           "danificado ou formato não suportado)"),
            20000);
        // The run still ends normally; the title is what sets it apart from a run without skipped
        // pictures.
        QCOMPARE(titulo, QStringLiteral("Dados atualizados com avisos"));
        QTRY_VERIFY_WITH_TIMEOUT(!progressAtualizacaoController().getShowPercentBar(), 5000);
    }

    // Calls the selection function directly, without a screen or files on disk.
    void arquivosOferecidos()
    {
        // "b.jpg" is in use and ".version.txt" is not media, so both drop out. "B.jpg" stays
        // because names are compared with their case, and the result keeps the input order:
        // "a.mp4", "B.jpg".
        const QStringList nomes{QStringLiteral(".version.txt"), QStringLiteral("a.mp4"),
                                QStringLiteral("B.jpg"), QStringLiteral("b.jpg")};
        QCOMPARE(arquivosNaoUtilizados(nomes, {QStringLiteral("b.jpg")}),
                 (QStringList{QStringLiteral("a.mp4"), QStringLiteral("B.jpg")}));
    }

    // Fixed interfaces are passed in so that the expected text does not depend on the machine that
    // runs the test.
    void informacoesDeRede()
    {
        const QList<TelaConfiguracao::InterfaceRede> interfaces{
            {QStringLiteral("eth0"), {QHostAddress(QStringLiteral("192.168.0.10"))}},
            {QStringLiteral("wlan0"), {QHostAddress(QStringLiteral("10.0.0.7"))}}};
        // Each interface gives a block of two lines. A blank line separates the blocks and none
        // follows the last one.
        QCOMPARE(TelaConfiguracao::consultarRede(interfaces),
                 QStringLiteral("Interface: 'eth0'\nIP do Servidor: 192.168.0.10 (IPv4)\n\n"
                                "Interface: 'wlan0'\nIP do Servidor: 10.0.0.7 (IPv4)"));
        const QList<TelaConfiguracao::InterfaceRede> ipv6{
            {QStringLiteral("eth1"), {QHostAddress(QStringLiteral("2001:db8::5"))}}};
        QCOMPARE(TelaConfiguracao::consultarRede(ipv6),
                 QStringLiteral("Interface: 'eth1'\nIP do Servidor: 2001:db8::5 (IPv6)"));
        // An empty list gives an empty text. It differs from passing no argument, which asks the
        // machine for its own interfaces.
        QCOMPARE(TelaConfiguracao::consultarRede(QList<TelaConfiguracao::InterfaceRede>{}), QString());
        // The machine's own list never shows loopback.
        QVERIFY(!TelaConfiguracao::consultarRede().contains(QStringLiteral("127.0.0.1")));
    }

    void visaoDoLogDoServidor()
    {
        loggerServidor();
        // Emptied before the screen opens so that the first view has nothing to show and falls
        // back to "Sem logs.".
        apagarLogServidor();
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        tela->findChild<QPushButton *>(QStringLiteral("botaoRegistros"))->click();
        QVERIFY(tela->mostrandoLog());
        auto *log = tela->findChild<LogViewTV *>();
        QVERIFY(log);
        // The text is filled in after the view opens, so it is awaited instead of read at once.
        QTRY_COMPARE(log->toPlainText(), QStringLiteral("Sem logs."));
        QVERIFY(textos(tela.get()).contains(QStringLiteral("Log Acesso Servidor.")));
        // The configuration page is hidden while the log is on show, not destroyed: the same
        // button is visible again after "Voltar".
        QVERIFY(!tela->findChild<QPushButton *>(QStringLiteral("botaoAtualizar"))->isVisible());
        tela->findChild<QPushButton *>(QStringLiteral("botaoVoltar"))->click();
        QVERIFY(!tela->mostrandoLog());
        QVERIFY(tela->findChild<QPushButton *>(QStringLiteral("botaoAtualizar"))->isVisible());

        // Written while the log view is closed; opening it again has to read the log anew to show
        // this line.
        loggerServidor().i(QStringLiteral("GET /update/status"));
        tela->findChild<QPushButton *>(QStringLiteral("botaoRegistros"))->click();
        QTRY_VERIFY(tela->findChild<LogViewTV *>() &&
                    tela->findChild<LogViewTV *>()->toPlainText().contains(QStringLiteral("/update/status")));
        // One click does two things: it empties the log and goes back to the configuration page.
        tela->findChild<QPushButton *>(QStringLiteral("botaoApagarLog"))->click();
        QVERIFY(!tela->mostrandoLog());
        // QFileInfo also reports 0 for a file that does not exist, so this accepts an emptied file
        // as well as a removed one.
        QCOMPARE(QFileInfo(getFileServidor()).size(), 0);
    }

    void logCabeNaJanelaMinima()
    {
        // The main window at its minimum size leaves the screen about 700 by 500: "Voltar" and
        // "Apagar Log" must be in sight without scrolling.
        m_ambiente->janela()->resize(800, 600);
        // A failed check returns from the case at once, so the size is put back by a guard;
        // otherwise the later cases would run in the small window.
        const auto restaurar = qScopeGuard([this] { m_ambiente->janela()->resize(1000, 900); });
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        // Sized by hand to the space named above, as the window alone does not set it here.
        tela->resize(700, 500);
        tela->findChild<QPushButton *>(QStringLiteral("botaoRegistros"))->click();
        auto *rolagem = tela->findChild<QScrollArea *>();
        auto *log = tela->findChild<LogViewTV *>();
        // For each button the layout is awaited first and the visible area checked afterwards.
        // Before the layout settles a button could lie within the view by accident.
        for (const char *nome : {"botaoVoltar", "botaoApagarLog"}) {
            auto *botao = tela->findChild<QPushButton *>(QLatin1String(nome));
            // Once laid out, the buttons sit below the view. The page settles a loop turn after the
            // scroll area gives up the taller configuration page's height.
            QTRY_VERIFY(botao->mapTo(tela.get(), QPoint(0, 0)).y() >
                        log->mapTo(tela.get(), QPoint(0, log->height())).y());
            // The button's whole rectangle has to fit in the viewport, so one cut off at the edge
            // fails too.
            QTRY_VERIFY2(rolagem->viewport()->rect().contains(
                             QRect(botao->mapTo(rolagem->viewport(), QPoint(0, 0)), botao->size())),
                         nome);
        }
        // Keeps the buttons from being brought into sight by squeezing the log to almost nothing.
        QVERIFY(log->height() >= 120);
    }

    void servidorSemDados()
    {
        // An earlier case may have built the general package.
        QFile::remove(ConfiguracaoRetaguarda::getZipEnvioName());
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        tela->findChild<QPushButton *>(QStringLiteral("botaoServidor"))->click();
        QString titulo;
        // With no general package built there is nothing to serve, so the start is refused with
        // advice on what to do first.
        QCOMPARE(avisoAtual(&titulo), QStringLiteral("Atualize os dados no servidor antes de iniciá-lo."));
        QCOMPARE(titulo, QStringLiteral("Não foi possível iniciar o servidor"));
        QCOMPARE(tela->findChild<QLabel *>(QStringLiteral("statusServidor"))->text(),
                 QStringLiteral("* Servidor Offline"));
    }

    // The service (or another window) holds the port: the person is told why nothing started.
    void servidorComPortaOcupada()
    {
        // The content is not a real package. The file just has to exist to get past the refusal
        // checked in servidorSemDados(), so that the port becomes the obstacle.
        escreverArquivo(ConfiguracaoRetaguarda::getZipEnvioName(), "pacote");
        QTcpServer ocupante;
        // Port 0 lets the system pick a free port, which this socket then keeps busy. The case
        // does not depend on the usual port being free or taken.
        QVERIFY(ocupante.listen(QHostAddress::AnyIPv4, 0));
        ServidorKVNRetaguarda &servidor = ServidorKVNRetaguarda::getInstancia();
        servidor.setPorta(ocupante.serverPort());
        // The server is a single shared instance and the package file stays on disk, so both are
        // put back even when a check ends the case early.
        const auto restaurar = qScopeGuard([&servidor] {
            servidor.setPorta(ServidorKVNRetaguarda::kPortaPadrao);
            QFile::remove(ConfiguracaoRetaguarda::getZipEnvioName());
        });
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        tela->findChild<QPushButton *>(QStringLiteral("botaoServidor"))->click();
        QCOMPARE(avisoAtual(),
                 QStringLiteral("Não foi possível iniciar o servidor. A porta %1 já está em uso "
                                "por outro programa.")
                     .arg(ocupante.serverPort()));
        // The status line must not claim a server that did not start.
        QCOMPARE(tela->findChild<QLabel *>(QStringLiteral("statusServidor"))->text(),
                 QStringLiteral("* Servidor Offline"));
        // The notice goes in seconds; the log keeps why.
        const QString linha =
            QStringLiteral("|error|Falha ao iniciar o servidor - A porta %1 já está em uso por "
                           "outro programa.")
                .arg(ocupante.serverPort());
        // The line reaches the file some time after it is logged, so the file is read again until
        // the line appears.
        QTRY_VERIFY(
            QString::fromUtf8(lerArquivo(m_ambiente->caminho(QStringLiteral("app.log")))).contains(linha));
    }

    void ligarAoIniciar()
    {
        std::unique_ptr<TelaConfiguracao> tela(abrirTela());
        auto *interruptor = tela->findChild<QAbstractButton *>(QStringLiteral("ligarAoIniciar"));
        interruptor->click();
        // The switch stores its value at the click, with no save button in between.
        QCOMPARE(getServidorLigarInicializacao().getParametro(), std::optional<bool>(true));
        // A second screen opened beside the first has to take its switch from the stored
        // parameter, not from the other screen.
        std::unique_ptr<TelaConfiguracao> outra(abrirTela());
        QVERIFY(outra->findChild<Interruptor *>(QStringLiteral("ligarAoIniciar"))->ligado());
        // The parameter outlives the case, so it goes back to off.
        getServidorLigarInicializacao().setParametro(false);
    }
};

// Creates the application object that the widgets need and runs the cases in the order they are
// declared.
QTEST_MAIN(TstTelaConfiguracao)
#include "tst_telaConfiguracao.moc"
