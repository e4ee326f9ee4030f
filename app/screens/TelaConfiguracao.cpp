/*
 * Shows the settings page (data folder, data update, import and export, multimedia server) and a
 * log page that takes its place. State lives in member fields: handlers change a field and call
 * redesenhar, which carries the state into the widgets, while progress signals use the narrower
 * redesenharBarras. The constructor builds the widgets and draws them once; carregar then runs
 * from the event loop, reads the stored parameters and connects the progress controllers. The
 * folder picker and the log view are the two parts that get rebuilt instead of updated.
 */
#include "screens/TelaConfiguracao.h"

#include "automatico/AtualizacaoAutomatica.h"
#include "controller/ListaCampanhasController.h"
#include "controller/recarregarCampanhas.h"
#include "logs/loggers.h"
#include "pacote/pastaDados.h"
#include "screens/automatico/SecaoAtualizacaoAutomatica.h"
#include "screens/central/SecaoCentral.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "utils/progresso/PercentBarController.h"
#include "widgedsUteis/DecoracaoContainerS.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/Interruptor.h"
#include "widgedsUteis/LogViewTV.h"
#include "widgedsUteis/SeletorPastaFP.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/dialogs_uteis.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kCorIcone(0x37, 0x47, 0x4F);

QLabel *tituloSecao(const QString &texto, QWidget *pai)
{
    auto *rotulo = new QLabel(texto, pai);
    QFont f = rotulo->font();
    f.setPixelSize(16);
    f.setBold(true);
    rotulo->setFont(f);
    rotulo->setStyleSheet(QStringLiteral("color: %1;").arg(Tema::primaria().name()));
    return rotulo;
}

QLabel *texto(const QString &conteudo, QWidget *pai)
{
    auto *rotulo = new QLabel(conteudo, pai);
    // The page has no horizontal scroll bar, so a long text has to wrap to stay within reach.
    rotulo->setWordWrap(true);
    return rotulo;
}

QPushButton *botaoElevado(const QString &icone, const QString &rotulo, QWidget *pai)
{
    auto *botao = new QPushButton(IconeMaterial::icone(icone, kCorIcone), rotulo, pai);
    // A dynamic property that a style sheet selector can match; it has no effect of its own.
    botao->setProperty("elevado", true);
    botao->setCursor(Qt::PointingHandCursor);
    return botao;
}

QFrame *divisor(QWidget *pai)
{
    auto *linha = new QFrame(pai);
    linha->setFrameShape(QFrame::HLine);
    linha->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return linha;
}

// Builds HTML with the value in a light weight. Both parts are escaped first, so a folder called
// "A&B <1>" shows as typed and is not read as markup. The labels that take the result are set to
// Qt::RichText.
QString leve(const QString &prefixo, const QString &valor)
{
    return prefixo.toHtmlEscaped() + QStringLiteral("<span style=\"font-weight:300\">") +
           valor.toHtmlEscaped() + QStringLiteral("</span>");
}

} // namespace

TelaConfiguracao::TelaConfiguracao(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(QStringLiteral("telaConfiguracao"));
    // The server's state is asked for here, so the first drawing already shows it; the stored
    // parameters have to wait for carregar.
    m_servidorOnline = ServidorKVNRetaguarda::getInstancia().emExecucao();
    m_dataUltimaAtualizacao = ServidorKVNRetaguarda::getInstancia().getDataArquivo();

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    m_rolagem = new QScrollArea(this);
    // The container follows the width of the viewport, which leaves only the height to scroll.
    m_rolagem->setWidgetResizable(true);
    m_rolagem->setFrameShape(QFrame::NoFrame);
    // A bar that is there from the start takes its width once, so the texts do not wrap anew when
    // the content outgrows the window.
    m_rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget makes the scroll area its owner.
    auto *container = new ContainerPadrao();
    m_rolagem->setWidget(container);
    raiz->addWidget(m_rolagem);

    // Both pages share one column, and redesenhar shows one and hides the other according to
    // m_mostrarLog.
    m_paginaConfiguracoes = new QWidget(container);
    m_paginaLog = new QWidget(container);
    container->conteudo()->addWidget(m_paginaConfiguracoes);
    container->conteudo()->addWidget(m_paginaLog);
    // Takes up the spare height, so that a short page stays at the top.
    container->conteudo()->addStretch(1);
    montarConfiguracoes(new QVBoxLayout(m_paginaConfiguracoes));
    montarLog(new QVBoxLayout(m_paginaLog));
    // Needs the widgets from both calls above, so it cannot come earlier. Until carregar has run,
    // it draws the state without the stored folder.
    redesenhar();
    // The stored values are read once the screen has been drawn.
    QTimer::singleShot(0, this, &TelaConfiguracao::carregar);
}

// Builds the two cards and the section below them, and connects the signals at the end, when the
// widgets exist. Widgets that redesenhar or another method needs later are kept in members; the
// rest are reached only through their parent, which also deletes them.
void TelaConfiguracao::montarConfiguracoes(QVBoxLayout *coluna)
{
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    auto *cartao = new DecoracaoContainerS(m_paginaConfiguracoes);
    QVBoxLayout *c = cartao->conteudo();
    c->addWidget(tituloSecao(QStringLiteral("Pasta de Dados"), cartao));
    c->addSpacing(4);
    c->addWidget(texto(QStringLiteral("Selecione a pasta onde serão armazenados os CSVs "
                                      "(produtos e sugestões), "
                                      "Imagens dos Produtos e Propagandas (imagens e videos)."),
                       cartao));
    // Left empty here; redesenharSeletor fills this slot and replaces its content on each redraw.
    m_lugarSeletor = new QVBoxLayout();
    m_lugarSeletor->setContentsMargins(0, 0, 0, 0);
    c->addLayout(m_lugarSeletor);
    c->addSpacing(6);
    m_pastaAtual = new QLabel(cartao);
    m_pastaAtual->setObjectName(QStringLiteral("pastaAtual"));
    // Set explicitly, so that the markup from leve is read as such without Qt having to guess the
    // format.
    m_pastaAtual->setTextFormat(Qt::RichText);
    m_pastaAtual->setWordWrap(true);
    m_pastaAtual->setTextInteractionFlags(Qt::TextSelectableByMouse);
    c->addWidget(m_pastaAtual);

    m_avisoPastaPadrao = new QFrame(cartao);
    m_avisoPastaPadrao->setObjectName(QStringLiteral("avisoPastaPadrao"));
    // The object name limits the rule to this frame. QLabel derives from QFrame, so a plain QFrame
    // selector would also give the labels inside the background and the round corners.
    m_avisoPastaPadrao->setStyleSheet(
        QStringLiteral("QFrame#avisoPastaPadrao { background: #EEEEEE; border-radius: 6px; }"));
    auto *linhaAviso = new QHBoxLayout(m_avisoPastaPadrao);
    linhaAviso->setContentsMargins(8, 6, 8, 6);
    linhaAviso->addWidget(IconeMaterial::rotulo(QStringLiteral("warning"), QColor(0xFF, 0x8F, 0x00), 30));
    // The stretch of 1 gives the text the width that the icon leaves over.
    linhaAviso->addWidget(texto(QStringLiteral("Está sendo utilizada a pasta de dados padrão "
                                               "'Exemplo'. Altere a pasta "
                                               "de dados para a de sua preferência."),
                                m_avisoPastaPadrao),
                          1);
    c->addSpacing(6);
    c->addWidget(m_avisoPastaPadrao);
    c->addSpacing(8);
    c->addWidget(divisor(cartao));

    c->addSpacing(10);
    c->addWidget(tituloSecao(QStringLiteral("Atualizar Dados no Servidor"), cartao));
    c->addSpacing(4);
    c->addWidget(texto(QStringLiteral("Após alterar campanhas ou carregar "
                                      "informações de produtos, é necessário "
                                      "atualizar os dados no servidor."),
                       cartao));
    c->addSpacing(8);
    m_atualizar = botaoElevado(QStringLiteral("import_export"), QStringLiteral("Atualizar"), cartao);
    m_atualizar->setObjectName(QStringLiteral("botaoAtualizar"));
    c->addWidget(m_atualizar, 0, Qt::AlignLeft);
    c->addWidget(new SecaoAtualizacaoAutomatica(cartao));
    // redesenharBarras shows this bar exactly while it keeps m_atualizar disabled.
    m_loadingAtualizacao = new LoadingBarUtil({}, cartao);
    c->addWidget(m_loadingAtualizacao);
    c->addSpacing(8);
    c->addWidget(divisor(cartao));

    c->addSpacing(10);
    c->addWidget(tituloSecao(QStringLiteral("Importar/Exportar Dados"), cartao));
    c->addSpacing(4);
    c->addWidget(texto(QStringLiteral("Carregar dados ou gerar arquivo de exportação."), cartao));
    c->addSpacing(8);
    auto *linhaImportExport = new QHBoxLayout();
    m_importar = botaoElevado(QStringLiteral("file_download"), QStringLiteral("Importar Dados"), cartao);
    m_importar->setObjectName(QStringLiteral("botaoImportar"));
    m_exportar = botaoElevado(QStringLiteral("file_upload"), QStringLiteral("Exportar Dados"), cartao);
    m_exportar->setObjectName(QStringLiteral("botaoExportar"));
    linhaImportExport->addWidget(m_importar);
    linhaImportExport->addStretch(1);
    linhaImportExport->addWidget(m_exportar);
    c->addLayout(linhaImportExport);
    // Import and export share this bar, so a run of either one disables both buttons.
    m_loadingImportExport = new LoadingBarUtil({}, cartao);
    c->addWidget(m_loadingImportExport);
    coluna->addWidget(cartao);

    coluna->addSpacing(22);

    auto *servidor = new DecoracaoContainerS(m_paginaConfiguracoes);
    QVBoxLayout *s = servidor->conteudo();
    s->addWidget(tituloSecao(QStringLiteral("Servidor Multimídia"), servidor));
    s->addSpacing(6);
    auto *linhaStatus = new QHBoxLayout();
    m_statusServidor = new QLabel(servidor);
    m_statusServidor->setObjectName(QStringLiteral("statusServidor"));
    linhaStatus->addWidget(m_statusServidor);
    linhaStatus->addStretch(1);
    auto *rotuloLigar = new QLabel(QStringLiteral("Iniciar servidor ao ligar"), servidor);
    linhaStatus->addWidget(rotuloLigar);
    m_ligarAoIniciar = new Interruptor(servidor);
    m_ligarAoIniciar->setObjectName(QStringLiteral("ligarAoIniciar"));
    // The label names the switch for a screen reader.
    rotuloLigar->setBuddy(m_ligarAoIniciar);
    linhaStatus->addWidget(m_ligarAoIniciar);
    s->addLayout(linhaStatus);
    s->addSpacing(8);
    auto *linhaBotoes = new QHBoxLayout();
    // The icon and text given here are only starting values; redesenhar sets both from
    // m_servidorOnline.
    m_botaoServidor =
        botaoElevado(QStringLiteral("play_arrow"), QStringLiteral("Iniciar Servidor"), servidor);
    m_botaoServidor->setObjectName(QStringLiteral("botaoServidor"));
    auto *rede = botaoElevado(QStringLiteral("info"), QStringLiteral("Informações de Rede"), servidor);
    rede->setObjectName(QStringLiteral("botaoRede"));
    auto *registros =
        botaoElevado(QStringLiteral("visibility"), QStringLiteral("Verificar Registros"), servidor);
    registros->setObjectName(QStringLiteral("botaoRegistros"));
    linhaBotoes->addWidget(m_botaoServidor);
    linhaBotoes->addStretch(1);
    linhaBotoes->addWidget(rede);
    linhaBotoes->addStretch(1);
    linhaBotoes->addWidget(registros);
    s->addLayout(linhaBotoes);
    s->addSpacing(8);
    m_ultimaAtualizacao = new QLabel(servidor);
    m_ultimaAtualizacao->setObjectName(QStringLiteral("ultimaAtualizacao"));
    m_ultimaAtualizacao->setTextFormat(Qt::RichText);
    s->addWidget(m_ultimaAtualizacao);
    coluna->addWidget(servidor);

    coluna->addSpacing(22);
    coluna->addWidget(new SecaoCentral(m_paginaConfiguracoes));

    // The lambda takes no argument, so the checked flag that clicked carries is not passed on.
    connect(m_atualizar, &QPushButton::clicked, this, [this] { aoAtualizar(); });
    // An automatic run changes the packages' date too.
    connect(&AtualizacaoAutomatica::instancia(), &AtualizacaoAutomatica::execucaoConcluida, this,
            &TelaConfiguracao::atualizarStatusServidor);
    connect(m_importar, &QPushButton::clicked, this, [this] { importarDadosZip(); });
    connect(m_exportar, &QPushButton::clicked, this, [this] { exportarDadosZip(); });
    connect(m_botaoServidor, &QPushButton::clicked, this, &TelaConfiguracao::alternarServidor);
    // The handler stores the requested value before redesenhar sets the switch to it.
    connect(m_ligarAoIniciar, &Interruptor::pedidoDeMudanca, this, &TelaConfiguracao::mudarLigarAoIniciar);
    connect(rede, &QPushButton::clicked, this, &TelaConfiguracao::informacoesDeRede);
    connect(registros, &QPushButton::clicked, this, [this] { mostrarLog(true); });
}

void TelaConfiguracao::montarLog(QVBoxLayout *coluna)
{
    coluna->setContentsMargins(0, 0, 0, 0);
    auto *titulo = new QLabel(QStringLiteral("Log Acesso Servidor."), m_paginaLog);
    titulo->setContentsMargins(10, 10, 10, 10);
    coluna->addWidget(titulo);
    // Only a slot: mostrarLog puts a new view in it when the log page opens and removes that view
    // on the way back, so no view is kept while the settings are shown.
    m_lugarLog = new QVBoxLayout();
    coluna->addLayout(m_lugarLog);
    coluna->addSpacing(20);
    auto *linha = new QHBoxLayout();
    auto *voltar = botaoElevado(QStringLiteral("arrow_back"), QStringLiteral("Voltar"), m_paginaLog);
    voltar->setObjectName(QStringLiteral("botaoVoltar"));
    auto *apagar = botaoElevado(QStringLiteral("delete"), QStringLiteral("Apagar Log"), m_paginaLog);
    apagar->setObjectName(QStringLiteral("botaoApagarLog"));
    linha->addWidget(voltar);
    linha->addStretch(1);
    linha->addWidget(apagar);
    coluna->addLayout(linha);
    connect(voltar, &QPushButton::clicked, this, [this] { mostrarLog(false); });
    // Going back to the settings also discards the view that still holds the erased text.
    connect(apagar, &QPushButton::clicked, this, [this] {
        apagarLogServidor();
        mostrarLog(false);
    });
}

// Meant to run once, since a second call would connect each progress signal again. The bars are
// copied before the redraw, so a run that was already going when the screen opened shows at once,
// and the listeners then keep that copy up to date.
void TelaConfiguracao::carregar()
{
    m_pastaDados = getParametroPastaUnificada().getParametro();
    // A parameter that was never stored counts as off.
    m_ligarServidorAoIniciar = getServidorLigarInicializacao().getParametro().value_or(false);
    m_usandoPastaPadrao = isUsingPastaDefault(m_pastaDados);
    m_barraAtualizacao = copiarBarra(progressAtualizacaoController());
    m_barraImportExport = copiarBarra(progressImportOrExportController());
    m_carregada = true;
    redesenhar();
    addProgressBarListeners(progressAtualizacaoController(), true);
    addProgressBarListeners(progressImportOrExportController(), false);
}

TelaConfiguracao::Barra TelaConfiguracao::copiarBarra(const PercentBarController &controlador)
{
    // A snapshot: drawing reads this copy and not the controller, so the copy has to be refreshed
    // on each signal.
    Barra barra;
    barra.visivel = controlador.getShowPercentBar();
    barra.dados.titulo = controlador.getTitulo();
    barra.dados.descricao = controlador.getDescricaoEtapa();
    barra.dados.tempoEstimado = controlador.getTempoEstimado();
    // 0/0 of a never-used controller is never drawn; keep the copy a number.
    barra.dados.percentual = barra.visivel ? controlador.getCurrentPercent() : 0.0;
    return barra;
}

// One set of listeners serves both bars. The pointer to member selects m_barraAtualizacao or
// m_barraImportExport once, and each lambda applies it to this screen when its signal arrives. A
// listener refreshes the fields its signal concerns and then redraws just the bars, which leaves
// the folder picker alone during a run.
void TelaConfiguracao::addProgressBarListeners(PercentBarController &controlador, bool isAtualizacao)
{
    // Connected with this screen as context: once the screen is gone nothing is
    // called.
    Barra TelaConfiguracao::*barra =
        isAtualizacao ? &TelaConfiguracao::m_barraAtualizacao : &TelaConfiguracao::m_barraImportExport;
    // The lambdas may keep this pointer because they only run on signals sent by that same
    // controller.
    PercentBarController *c = &controlador;
    connect(c, &PercentBarController::descricaoEtapaChanged, this, [this, c, barra] {
        (this->*barra).dados.descricao = c->getDescricaoEtapa();
        redesenharBarras();
    });
    connect(c, &PercentBarController::tempoEstimadoChanged, this, [this, c, barra] {
        (this->*barra).dados.tempoEstimado = c->getTempoEstimado();
        redesenharBarras();
    });
    connect(c, &PercentBarController::showPercentBarChanged, this, [this, c, barra] {
        (this->*barra).visivel = c->getShowPercentBar();
        (this->*barra).dados.titulo = c->getTitulo();
        // As in copiarBarra, the percentage is read only while the bar shows. When it hides, the
        // last value stays in the copy but is not drawn.
        if ((this->*barra).visivel)
            (this->*barra).dados.percentual = c->getCurrentPercent();
        redesenharBarras();
    });
    // Progress in steps and progress in files both move the percentage, so the two signals share
    // this lambda. The title is read again as well, in case it was set after the bar appeared.
    auto percentual = [this, c, barra] {
        (this->*barra).dados.titulo = c->getTitulo();
        (this->*barra).dados.percentual = c->getCurrentPercent();
        redesenharBarras();
    };
    connect(c, &PercentBarController::contadorEtapasChanged, this, percentual);
    connect(c, &PercentBarController::contadorArquivosChanged, this, percentual);
}

// The picker receives the current folder and the last one chosen through its constructor, so it is
// replaced whenever the screen is redrawn.
void TelaConfiguracao::redesenharSeletor()
{
    // takeAt hands over the layout item but not the widget in it, so each has to be released
    // separately. The loop ends when the slot is empty, which is the case at once on the first
    // call.
    while (QLayoutItem *item = m_lugarSeletor->takeAt(0)) {
        // The deletion has to wait for the event loop: choosing a folder calls escolherPastaDados,
        // which ends in redesenhar, so the picker being replaced may still be running its own
        // callback.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_lugarSeletor->addWidget(new SeletorPastaFP(m_pastaDados, m_ultimaPastaEscolhida,
                                                 [this](const QString &p) { escolherPastaDados(p); }));
}

// Ties the buttons to the bars: a button is enabled only while its bar is hidden, so no second run
// can be started from it during the first.
void TelaConfiguracao::redesenharBarras()
{
    m_atualizar->setEnabled(!m_barraAtualizacao.visivel);
    m_loadingAtualizacao->setVisible(m_barraAtualizacao.visivel);
    // A hidden bar keeps its old content, and gets the current data in the same call that shows it
    // again.
    if (m_barraAtualizacao.visivel)
        m_loadingAtualizacao->atualizar(m_barraAtualizacao.dados);
    m_importar->setEnabled(!m_barraImportExport.visivel);
    m_exportar->setEnabled(!m_barraImportExport.visivel);
    m_loadingImportExport->setVisible(m_barraImportExport.visivel);
    if (m_barraImportExport.visivel)
        m_loadingImportExport->atualizar(m_barraImportExport.dados);
}

// Carries the whole state into the widgets, whichever field changed, so a handler has no need to
// know which widgets depend on it. Apart from the picker, the widgets are updated in place. It may
// be called at any time once the constructor has built both pages.
void TelaConfiguracao::redesenhar()
{
    redesenharSeletor();
    // With the folder /dados the label reads "Pasta atual: '/dados'"; the quotes appear only when
    // a folder is set.
    m_pastaAtual->setText(leve(QStringLiteral("Pasta atual: "),
                               m_pastaDados ? QStringLiteral("'") + *m_pastaDados + QStringLiteral("'")
                                            : QStringLiteral("Nenhuma pasta selecionada")));
    m_avisoPastaPadrao->setVisible(m_usandoPastaPadrao);
    redesenharBarras();
    m_statusServidor->setText(m_servidorOnline ? QStringLiteral("* Servidor Online")
                                               : QStringLiteral("* Servidor Offline"));
    m_statusServidor->setStyleSheet(m_servidorOnline ? QStringLiteral("color: #2E7D32;")
                                                     : QStringLiteral("color: #C62828;"));
    m_ligarAoIniciar->setLigado(m_ligarServidorAoIniciar);
    m_botaoServidor->setText(m_servidorOnline ? QStringLiteral("Parar Servidor")
                                              : QStringLiteral("Iniciar Servidor"));
    m_botaoServidor->setIcon(IconeMaterial::icone(
        m_servidorOnline ? QStringLiteral("pause") : QStringLiteral("play_arrow"), kCorIcone));
    m_ultimaAtualizacao->setText(
        leve(QStringLiteral("Última atualização dos dados: "), m_dataUltimaAtualizacao));
    // The two conditions are opposites, so exactly one page is visible.
    m_paginaConfiguracoes->setVisible(!m_mostrarLog);
    m_paginaLog->setVisible(m_mostrarLog);
}

// Switches between the settings and the log. An existing view is discarded in either direction, so
// opening the log again never shows the text of an earlier reading.
void TelaConfiguracao::mostrarLog(bool mostrar)
{
    m_mostrarLog = mostrar;
    if (m_logView) {
        // Deletion waits for the event loop because the call may come from a button click still in
        // progress. The pointer is cleared right away, so limitarAlturaLog does not touch a view
        // that is about to go.
        m_logView->deleteLater();
        m_logView = nullptr;
    }
    // A new view reads the file again.
    if (mostrar) {
        m_logView = new LogViewTV(getFileServidor(), m_paginaLog);
        m_logView->caixaTexto()->setAccessibleName(QStringLiteral("Log Acesso Servidor"));
        m_lugarLog->addWidget(m_logView);
    }
    // Has to come before limitarAlturaLog: a layout leaves hidden widgets out of its size hint, so
    // the log page must be visible when it is measured.
    redesenhar();
    limitarAlturaLog();
    // Each view starts at its top, not at the other view's scroll position.
    m_rolagem->verticalScrollBar()->setValue(0);
}

void TelaConfiguracao::limitarAlturaLog()
{
    // In a small window the view, as tall as the window minus 200, would push "Voltar" and
    // "Apagar Log" below the visible part; it gives up what the rest of the page needs.
    if (!m_logView || !m_mostrarLog)
        return;
    // The height has to be measured on the scrolled page and not on this screen, whose size
    // follows the window.
    QWidget *pagina = m_rolagem->widget();
    // Size hints of nested widgets settle level by level.
    for (QWidget *w = m_logView->parentWidget(); w; w = w->parentWidget()) {
        // Going from the inside out, each outer layout works with the sizes its inner ones have
        // just settled. Without this the hint read below could still be the one from before the
        // view was added.
        if (w->layout())
            w->layout()->activate();
        // What lies outside the scrolled page has no part in the sum.
        if (w == pagina)
            break;
    }
    // What the page needs besides the view, taking minimumHeight as the view's share of the hint.
    // With a hint of 700, a view minimum of 500 and a viewport of 450, the rest is 200 and the
    // view may take 250.
    const int resto = pagina->sizeHint().height() - m_logView->minimumHeight();
    m_logView->definirAlturaMaxima(m_rolagem->viewport()->height() - resto);
}

// The limit depends on the height of the viewport, so it is worked out again on each resize. While
// the settings page is shown the call returns at once.
void TelaConfiguracao::resizeEvent(QResizeEvent *evento)
{
    QWidget::resizeEvent(evento);
    limitarAlturaLog();
}

// True only when a folder is set, the default one exists and both paths are the same text. The
// comparison is of strings, so the same folder written in another way does not count. The optional
// is tested first, which makes reading it at the end valid.
bool TelaConfiguracao::isUsingPastaDefault(const std::optional<QString> &pasta)
{
    return pasta && pastaDefaultExists() && *pasta == getPastaImportacaoDefault();
}

void TelaConfiguracao::escolherPastaDados(const QString &pasta)
{
    // A relative path is resolved against the working directory now, so the stored value does not
    // depend on where the program is started next time.
    const QString absoluta = QFileInfo(pasta).absoluteFilePath();
    try {
        getParametroPastaUnificada().setParametro(absoluta);
        criarSubPastas();
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao definir a pasta de dados - ") + textoDaFalha(falha));
    }
    m_usandoPastaPadrao = isUsingPastaDefault(absoluta);
    m_pastaDados = absoluta;
    // The campaigns shown are the new folder's; pending edits are never dropped for it (the
    // campaign screen then offers to load the new folder's campaigns).
    if (listaCampanhasController().getIsAllSaved())
        recarregarListaCampanhas();
    redesenhar();
}

// Asks the server for its state and the date of its data again instead of keeping track of
// changes, so the same slot suits an event that alters only one of the two.
void TelaConfiguracao::atualizarStatusServidor()
{
    m_servidorOnline = ServidorKVNRetaguarda::getInstancia().emExecucao();
    m_dataUltimaAtualizacao = ServidorKVNRetaguarda::getInstancia().getDataArquivo();
    redesenhar();
}

// Stores the value before it changes the field: if setParametro throws, m_ligarServidorAoIniciar
// keeps the old value and the next redraw shows that one.
void TelaConfiguracao::mudarLigarAoIniciar(bool valor)
{
    getServidorLigarInicializacao().setParametro(valor);
    m_ligarServidorAoIniciar = valor;
    redesenhar();
}
