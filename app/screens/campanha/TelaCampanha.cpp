#include "screens/campanha/TelaCampanha.h"

#include "base/Excecao.h"
#include "controller/ListaCampanhasController.h"
#include "controller/valoresTelaCampanha.h"
#include "logs/loggers.h"
#include "model/campanha/ColorsUteis.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/csv/CSVHelper.h"
#include "pacote/pastaDados.h"
#include "screens/campanha/AvisoCarregamento.h"
#include "screens/campanha/AvisoTrechosNaoEntendidos.h"
#include "screens/campanha/PainelPreVisualizacao.h"
#include "screens/campanha/TileCampanha.h"
#include "screens/campanha/contadorNomeCampanha.h"
#include "screens/campanha/estiloCampanha.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/DecoracaoContainerS.h"
#include "widgedsUteis/FolgaAvisos.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QCoro/QCoroTask>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMargemTopoCards = 10;

// Kept while the program runs, across screens.
int &posicaoScroll()
{
    static int posicao = 0;
    return posicao;
}

QPushButton *botaoAcao(const QString &texto, const QString &icone, const QString &nome)
{
    auto *botao = new QPushButton(IconeMaterial::icone(icone, QColor(0x37, 0x47, 0x4F), 20), texto);
    botao->setObjectName(nome);
    botao->setMinimumHeight(36);
    // The raised look of the program's other screens.
    botao->setProperty("elevado", true);
    return botao;
}

QCoro::Task<> salvarAsync()
{
    const ListaCampanhasPtr lista = listaCampanhasController().getListaCampanhas();
    const bool todasComMidia = std::all_of(lista->begin(), lista->end(), [](const CampanhaPtr &campanha) {
        return !campanha->listMultimidia.isEmpty();
    });
    try {
        co_await listaCampanhasController().salvarNosArquivos();
    } catch (const CSVException &falha) {
        logger().e(falha.texto());
        displayErrorToast(falha.texto(), ToastDuration::TOAST_LONG);
        co_return;
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao salvar as campanhas. - ") + textoDaFalha(falha));
        displayErrorToast(QStringLiteral("Falha ao carregar parametros do arquivos CSV."));
        co_return;
    }
    listaCampanhasController().reprocessarAvisos();
    if (todasComMidia)
        displaySuccessToast(QStringLiteral("As campanhas foram salvas."));
    else
        displayInfoToast(QStringLiteral("Campanhas sem mídia"),
                         QStringLiteral("Campanhas salvas sem arquivos de mídia."));
    listaCampanhasController().setIsAllSaved(true);
}

QCoro::Task<> descartarAsync()
{
    try {
        co_await listaCampanhasController().updateListUI();
        displaySuccessToast(QStringLiteral("Alterações descartadas."));
    } catch (const std::exception &falha) {
        logger().e(textoDaFalha(falha));
        displayErrorToast(QStringLiteral("Falha ao descartar alterações."));
    }
}

} // namespace

TelaCampanha::TelaCampanha(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("telaCampanha"));
    // The body sits on the screens' common background, like every other screen.
    auto *externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    auto *container = new ContainerPadrao(this);
    externo->addWidget(container);
    QVBoxLayout *raiz = container->conteudo();
    raiz->setSpacing(6);

    auto *botoes = new QHBoxLayout;
    m_adicionar = botaoAcao(QStringLiteral("Adicionar Campanha"), QStringLiteral("add"),
                            QStringLiteral("adicionarCampanha"));
    m_salvar = botaoAcao(QStringLiteral("Salvar"), QStringLiteral("file_download"), QStringLiteral("salvar"));
    m_descartar = botaoAcao(QStringLiteral("Descartar Alterações"), QStringLiteral("file_upload"),
                            QStringLiteral("descartar"));
    m_preVisualizar = botaoAcao(QStringLiteral("Pré-visualizar"), QStringLiteral("visibility"),
                                QStringLiteral("preVisualizar"));
    connect(m_preVisualizar, &QPushButton::clicked, this, &TelaCampanha::abrirPreVisualizacao);
    for (QPushButton *botao : {m_adicionar, m_salvar, m_descartar, m_preVisualizar}) {
        botoes->addStretch(1);
        botoes->addWidget(botao);
    }
    botoes->addStretch(1);
    raiz->addLayout(botoes);
    m_avisoCarregamento = new AvisoCarregamento(this);
    raiz->addWidget(m_avisoCarregamento);
    m_avisoTrechos = new AvisoTrechosNaoEntendidos(this);
    raiz->addWidget(m_avisoTrechos);
    connect(m_adicionar, &QPushButton::clicked, this, &TelaCampanha::adicionarCampanha);
    connect(m_salvar, &QPushButton::clicked, this, &TelaCampanha::salvar);
    connect(m_descartar, &QPushButton::clicked, this, &TelaCampanha::descartar);

    BannerUtil::Config config;
    config.titulo = QStringLiteral("Campanhas Pendentes");
    config.mensagem = QStringLiteral("Há campanhas pendentes a serem salvas.");
    // By ligature name: the installed icon font does not have every newer code point.
    config.icone = QStringLiteral("warning");
    config.corDestaque = corForte(ColorsUteis::COLOR_WARNING);
    config.corFundo = corClara(ColorsUteis::COLOR_WARNING);
    config.verticalRowPadding = 8.0;
    config.useMaxSize = true; // full width
    m_caixaBanner = new QWidget;
    m_caixaBanner->setObjectName(QStringLiteral("caixaBanner"));
    auto *caixa = new QVBoxLayout(m_caixaBanner);
    caixa->setContentsMargins(0, 6, 0, 0);
    m_banner = new BannerUtil(config, m_caixaBanner);
    caixa->addWidget(m_banner);
    m_caixaBanner->setMaximumHeight(0);
    m_animacaoBanner = new QPropertyAnimation(m_caixaBanner, "maximumHeight", this);
    m_animacaoBanner->setDuration(kAnimacaoBannerMs);
    connect(m_animacaoBanner, &QPropertyAnimation::valueChanged, this, &TelaCampanha::compensarBanner);
    m_caixaBanner->installEventFilter(this);
    raiz->addWidget(m_caixaBanner);

    // The cards out of sight are built one per turn of the event loop, so that the screen shows
    // at once and stays responsive while the rest is made.
    m_construcao = new QTimer(this);
    m_construcao->setInterval(0);
    connect(m_construcao, &QTimer::timeout, this, &TelaCampanha::construirUmaPendente);

    m_coluna = new QScrollArea;
    m_coluna->setObjectName(QStringLiteral("colunaCampanhas"));
    m_coluna->setWidgetResizable(true);
    m_coluna->setFrameShape(QFrame::NoFrame);
    m_coluna->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("conteudoCampanhas"));
    m_cards = new QVBoxLayout(conteudo);
    m_cards->setContentsMargins(0, kMargemTopoCards, 6, 10);
    m_cards->setSpacing(12);
    construirDicaVazia(conteudo);
    m_cards->addStretch(1);
    m_coluna->setWidget(conteudo);
    // The last card's buttons can be scrolled above a notice (a 14-second one covered them).
    new FolgaAvisos(m_coluna, m_cards);
    // The cards stand on the container's background (setWidget turns filling on).
    m_coluna->viewport()->setAutoFillBackground(false);
    conteudo->setAutoFillBackground(false);
    raiz->addWidget(m_coluna, 1);
    connect(m_coluna->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximo) {
        restaurarScroll(maximo);
        // The viewport's height changed too, maybe.
        construirVisiveis();
    });
    connect(m_coluna->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        if (!m_restaurandoScroll && isVisible())
            posicaoScroll() = valor;
        construirVisiveis();
    });

    auto &controller = listaCampanhasController();
    connect(&controller, &ListaCampanhasController::estadoCarregamentoChanged, this,
            &TelaCampanha::atualizarEstadoCarregamento);
    connect(&controller, &ListaCampanhasController::listaCampanhasChanged, this, [this] {
        // listCampanhasValue follows the list by itself; the rest only while shown.
        if (!isVisible())
            return;
        listaCampanhasController().setIsAllSaved(false);
        redesenhar();
    });
    connect(&controller, &ListaCampanhasController::isAllSavedChanged, this, [this](bool valor) {
        if (!isVisible())
            return;
        isAllSavedValue() = valor;
        aplicarFlag(true);
    });

    m_timerVerificacao = new QTimer(this);
    m_timerVerificacao->setInterval(kIntervaloVerificacaoMs);
    connect(m_timerVerificacao, &QTimer::timeout, this,
            [] { listaCampanhasController().reprocessarAvisos(); });
    m_timerVerificacao->start();

    isAllSavedValue() = controller.getIsAllSaved();
    aplicarFlag(false);
    atualizarEstadoCarregamento();
}

void TelaCampanha::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    // The cards are made here rather than in the constructor: by now the screen sits in the
    // window, and cards made inside it are styled once instead of again when it is put there.
    redesenhar();
    // The flag may have changed while no screen was shown (an import).
    isAllSavedValue() = listaCampanhasController().getIsAllSaved();
    aplicarFlag(false);
    m_avisoCarregamento->aoMostrarTela();
    atualizarEstadoCarregamento();
    // The cards get their heights only after layout: restore the position once the range allows it.
    m_restaurandoScroll = true;
    restaurarScroll(m_coluna->verticalScrollBar()->maximum());
    QTimer::singleShot(500, this, [this] { m_restaurandoScroll = false; });
}

void TelaCampanha::restaurarScroll(int maximo)
{
    if (!m_restaurandoScroll)
        return;
    m_coluna->verticalScrollBar()->setValue(std::min(posicaoScroll(), maximo));
    if (maximo >= posicaoScroll())
        m_restaurandoScroll = false;
}

void TelaCampanha::redesenhar()
{
    const ListaCampanhasPtr lista = listaCampanhasController().getListaCampanhas();
    QHash<const CampanhaMarketModel *, TileCampanha *> porCampanha;
    for (TileCampanha *tile : std::as_const(m_tiles))
        porCampanha.insert(tile->campanha().get(), tile);
    QSet<const CampanhaMarketModel *> naLista;
    for (const CampanhaPtr &campanha : *lista)
        naLista.insert(campanha.get());
    // Cards of campaigns that left the list are given to the campaigns that have none (a reloaded
    // list brings new objects with mostly the same content); only what differs is redrawn.
    QList<TileCampanha *> livres;
    for (TileCampanha *tile : std::as_const(m_tiles)) {
        if (!naLista.contains(tile->campanha().get()))
            livres << tile;
    }
    QList<TileCampanha *> novos;
    novos.reserve(lista->size());
    for (const CampanhaPtr &campanha : *lista) {
        TileCampanha *tile = porCampanha.value(campanha.get());
        if (tile) {
            tile->atualizar();
        } else if (!livres.isEmpty()) {
            // Preferably the card that showed the campaign of the same name.
            qsizetype escolhido = 0;
            for (qsizetype i = 0; i < livres.size(); ++i) {
                if (livres[i]->campanha()->nomeCampanha == campanha->nomeCampanha) {
                    escolhido = i;
                    break;
                }
            }
            tile = livres.takeAt(escolhido);
            tile->definirCampanha(campanha);
        } else {
            // Made inside the column: a card built apart would be restyled as a whole when added.
            tile = new TileCampanha(campanha, m_coluna->widget());
        }
        novos << tile;
    }
    // A removed card may be the sender of the signal that led here.
    for (TileCampanha *velho : std::as_const(livres)) {
        velho->hide();
        m_cards->removeWidget(velho);
        velho->deleteLater();
    }
    m_tiles = novos;
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (m_cards->indexOf(m_tiles[i]) != i) {
            m_cards->removeWidget(m_tiles[i]);
            m_cards->insertWidget(i, m_tiles[i]);
        }
    }
    atualizarDicaVazia();
    construirVisiveis();
}

QString TelaCampanha::textoListaVazia()
{
    return QStringLiteral("Nenhuma campanha cadastrada. Use \"Adicionar Campanha\" para criar a primeira.");
}

QString TelaCampanha::textoNaoCarregadas()
{
    return QStringLiteral("As campanhas não puderam ser lidas dos arquivos (veja o aviso acima). Enquanto "
                          "não forem carregadas, não é possível adicionar campanhas.");
}

void TelaCampanha::construirDicaVazia(QWidget *conteudo)
{
    m_dicaVazia = EstiloCampanha::textoVazio(textoListaVazia(), QString(), conteudo);
    m_dicaVazia->setObjectName(QStringLiteral("dicaListaVazia"));
    m_dicaVazia->setAlignment(Qt::AlignCenter);
    m_dicaVazia->setWordWrap(true);
    m_dicaVazia->setContentsMargins(0, 24, 0, 0);
    QFont fonte = m_dicaVazia->font();
    fonte.setPixelSize(16);
    m_dicaVazia->setFont(fonte);
    m_cards->addWidget(m_dicaVazia);
    m_dicaVazia->hide();
}

void TelaCampanha::atualizarDicaVazia()
{
    m_dicaVazia->setText(m_adicionar->isEnabled() ? textoListaVazia() : textoNaoCarregadas());
    m_dicaVazia->setVisible(m_tiles.isEmpty());
}

void TelaCampanha::atualizarEstadoCarregamento()
{
    const ListaCampanhasController &controller = listaCampanhasController();
    const bool bloqueado = controller.erroCarregamento() && controller.isSalvarBloqueado();
    m_adicionar->setEnabled(!bloqueado);
    m_adicionar->setToolTip(
        bloqueado ? QStringLiteral("Carregue as campanhas dos arquivos antes de adicionar outras.")
                  : QString());
    atualizarDicaVazia();
}

void TelaCampanha::construirVisiveis()
{
    // Positions from the cards' heights (all alike; an unbuilt card has that height already),
    // so this works before the column has been laid out.
    const int topo = m_coluna->verticalScrollBar()->value();
    const int altura = std::max(m_coluna->viewport()->height(), 1);
    const int de = topo - altura / 2;
    const int ate = topo + altura + altura / 2;
    int y = m_cards->contentsMargins().top();
    bool faltam = false;
    for (TileCampanha *tile : std::as_const(m_tiles)) {
        const int h = tile->construido() ? tile->sizeHint().height() : TileCampanha::alturaCard();
        if (!tile->construido()) {
            if (y + h >= de && y <= ate)
                tile->construir();
            else
                faltam = true;
        }
        y += h + m_cards->spacing();
    }
    if (faltam && !m_construcao->isActive())
        m_construcao->start();
}

void TelaCampanha::construirUmaPendente()
{
    for (TileCampanha *tile : std::as_const(m_tiles)) {
        if (!tile->construido()) {
            tile->construir();
            return;
        }
    }
    m_construcao->stop();
}

void TelaCampanha::aplicarFlag(bool animar)
{
    const bool pendente = !isAllSavedValue();
    m_salvar->setEnabled(pendente);
    m_descartar->setEnabled(pendente);
    const int alvo = pendente ? alturaBannerCheio() : 0;
    m_animacaoBanner->stop();
    if (!animar) {
        m_caixaBanner->setMaximumHeight(alvo);
        compensarBanner();
        return;
    }
    m_animacaoBanner->setStartValue(m_caixaBanner->maximumHeight());
    m_animacaoBanner->setEndValue(alvo);
    m_animacaoBanner->start();
}

int TelaCampanha::alturaBannerCheio() const
{
    // The message may wrap: the box's height follows its width once it has one.
    const int largura = m_caixaBanner->width();
    if (m_caixaBanner->hasHeightForWidth() && largura > 0)
        return m_caixaBanner->heightForWidth(largura);
    return m_caixaBanner->sizeHint().height();
}

bool TelaCampanha::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_caixaBanner && evento->type() == QEvent::Resize &&
        m_animacaoBanner->state() != QAbstractAnimation::Running) {
        const auto *mudanca = static_cast<QResizeEvent *>(evento);
        if (mudanca->size().width() != mudanca->oldSize().width())
            aplicarFlag(false);
    }
    return QWidget::eventFilter(objeto, evento);
}

void TelaCampanha::compensarBanner()
{
    // The space above the cards gives back what the banner's box takes: the box and the space
    // always add up to the banner's full height, so a card under the pointer never moves when
    // the banner opens or closes (a click meant for a check box landed on a chip's remove button).
    // The space scrolls with the cards and the scroll position stays valid: the content loses
    // exactly what the viewport loses.
    const int ocupado = std::clamp(m_caixaBanner->maximumHeight(), 0, alturaBannerCheio());
    QMargins margens = m_cards->contentsMargins();
    margens.setTop(kMargemTopoCards + alturaBannerCheio() - ocupado);
    if (margens == m_cards->contentsMargins())
        return;
    m_cards->setContentsMargins(margens);
    // Both changes are laid out now, the box's first: left to the posted layout requests, the
    // column could be laid out once with one change and not the other, and the cards would
    // jump for a frame.
    if (QLayout *fora = m_caixaBanner->parentWidget()->layout())
        fora->activate();
    m_cards->activate();
}

void TelaCampanha::adicionarCampanha()
{
    try {
        const std::optional<QString> pasta = getParametroPastaUnificada().getParametro();
        if (!pasta || pasta->isEmpty())
            throw CSVException(
                QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
        QString nome;
        do {
            nome = QStringLiteral("Campanha") + QString::number(contadorNomeCampanha()++);
        } while (verificarSeNomeCampanhaJaExiste(nome));
        listaCampanhasController().addToList(std::make_shared<CampanhaMarketModel>(nome));
        QTimer::singleShot(40, this, &TelaCampanha::rolarParaFim);
    } catch (const CSVException &falha) {
        logger().e(falha.texto());
        displayErrorToast(falha.texto());
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao adicionar campanha. - ") + textoDaFalha(falha));
        displayErrorToast(QStringLiteral("Falha ao adicionar campanha."));
    }
}

void TelaCampanha::rolarParaFim()
{
    // The end is read at every step, not once at the start: the new card and the banner may
    // still change the column's height while the animation runs.
    QScrollBar *barra = m_coluna->verticalScrollBar();
    auto *animacao = new QVariantAnimation(this);
    animacao->setDuration(1000);
    animacao->setEasingCurve(QEasingCurve::OutBounce);
    animacao->setStartValue(0.0);
    animacao->setEndValue(1.0);
    const int inicio = barra->value();
    connect(animacao, &QVariantAnimation::valueChanged, barra, [barra, inicio](const QVariant &v) {
        barra->setValue(inicio + qRound((barra->maximum() - inicio) * v.toReal()));
    });
    animacao->start(QAbstractAnimation::DeleteWhenStopped);
}

void TelaCampanha::salvar()
{
    salvarAsync(); // detached: the task lives until the files are written
}

void TelaCampanha::descartar()
{
    try {
        displayActionDialog(
            this, QStringLiteral("Descartar alterações?"),
            QStringLiteral("As alterações não salvas serão descartadas."), [] { descartarAsync(); },
            QStringLiteral("Confirmar"), QStringLiteral("Cancelar"));
    } catch (const CSVException &falha) {
        logger().e(falha.texto());
        displayErrorToast(falha.texto());
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao carregar as campanhas. - ") + textoDaFalha(falha));
        displayErrorToast(QStringLiteral("Falha ao carregar parametros do arquivos CSV."));
    }
}

void TelaCampanha::descartarAosPoucos()
{
    hide();
    m_construcao->stop();
    m_timerVerificacao->stop();
    disconnect(&listaCampanhasController(), nullptr, this, nullptr);
    if (m_painel)
        m_painel->close();
    auto *passo = new QTimer(this);
    passo->setInterval(0);
    connect(passo, &QTimer::timeout, this, [this, passo] {
        // Out of the list before it goes: nothing here may reach a card being deleted.
        for (int i = 0; i < kCardsDescartadosPorVolta && !m_tiles.isEmpty(); ++i)
            delete m_tiles.takeLast();
        if (m_tiles.isEmpty()) {
            passo->stop();
            deleteLater();
        }
    });
    passo->start();
}

PainelPreVisualizacao *TelaCampanha::painelPreVisualizacao() const
{
    return m_painel;
}

void TelaCampanha::abrirPreVisualizacao()
{
    if (!m_painel) {
        m_painel = new PainelPreVisualizacao(this);
        m_painel->setAttribute(Qt::WA_DeleteOnClose);
        // Within the main window even when it is small (800 by 600).
        const QSize janela = window()->size();
        m_painel->resize(std::min(900, janela.width() - 40), std::min(640, janela.height() - 40));
    }
    m_painel->show();
    m_painel->raise();
    m_painel->activateWindow();
}
