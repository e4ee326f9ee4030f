/*
 * Frames the application window: a header on top, a column of navigation tiles on the left and one
 * screen body beside it. A click on a tile goes to selecionar, which builds the new screen through
 * getBody, swaps it for the old one and redraws the tiles. The current screen id is the shared
 * state that decides which tile is highlighted and whether the campaign tile is marked, so it has
 * to change before the tiles are rebuilt. Signals from the satisfaction alert update that tile's
 * mark in place, without a rebuild.
 */
#include "screens/TelaPrincipal.h"

#include "controller/ListaCampanhasController.h"
#include "pacote/pastaDados.h"
#include "satisfacao/AlertaSatisfacao.h"
#include "screens/BotaoLateral.h"
#include "screens/TelaConfiguracao.h"
#include "screens/atualizacao/TelaAtualizacaoKVN42.h"
#include "screens/campanha/TelaCampanha.h"
#include "screens/satisfacao/TelaSatisfacao.h"
#include "screens/terminais/TelaTerminais.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/toast_uteis.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
// A static local is created on first use, so the setter and isAllSaved share one function whatever
// the order of start-up. It belongs to the program, not to one window.
std::function<bool()> &fonteIsAllSaved()
{
    static std::function<bool()> fonte;
    return fonte;
}

QWidget *cabecalho(const QString &titulo, QWidget *pai)
{
    auto *barra = new QWidget(pai);
    barra->setObjectName(QStringLiteral("cabecalho"));
    barra->setAttribute(Qt::WA_StyledBackground);
    // The background rule is tied to the object name so that it colours the bar alone; the label
    // rule reaches the title, version and logo inside it.
    barra->setStyleSheet(QStringLiteral("QWidget#cabecalho { background: #607D8B; }"
                                        "QLabel { color: white; background: transparent; }"));
    auto *linha = new QHBoxLayout(barra);
    linha->setContentsMargins(16, 0, 16, 0);

    auto *coluna = new QVBoxLayout();
    coluna->setContentsMargins(0, 8, 0, 0);
    coluna->setSpacing(0);
    auto *nome = new QLabel(titulo, barra);
    nome->setObjectName(QStringLiteral("tituloPrograma"));
    QFont fn = nome->font();
    fn.setPixelSize(22);
    nome->setFont(fn);
    auto *versao = new QLabel(PastaDados::kVersao, barra);
    versao->setObjectName(QStringLiteral("versaoPrograma"));
    QFont fv = versao->font();
    fv.setPixelSize(8);
    versao->setFont(fv);
    coluna->addWidget(nome, 0, Qt::AlignRight);
    coluna->addWidget(versao, 0, Qt::AlignRight);
    coluna->addStretch(1);
    linha->addLayout(coluna);
    // Takes up the free width, which keeps the texts at the left edge and pushes the logo to the
    // right.
    linha->addStretch(1);

    auto *logo = new QLabel(barra);
    logo->setObjectName(QStringLiteral("logo"));
    const QPixmap imagem(QStringLiteral(":/assets/images/logo_comemorativo.png"));
    // Scaling keeps the proportions: an image of 400 by 200 is drawn as 200 by 100. If the image
    // can't be loaded the label stays empty, and its fixed height still holds the header open.
    if (!imagem.isNull())
        logo->setPixmap(imagem.scaledToHeight(100, Qt::SmoothTransformation));
    logo->setFixedHeight(100);
    linha->addWidget(logo);
    return barra;
}
} // namespace

void TelaPrincipal::definirFonteIsAllSaved(std::function<bool()> fonte)
{
    fonteIsAllSaved() = std::move(fonte);
}

bool TelaPrincipal::isAllSaved()
{
    // A source set through definirFonteIsAllSaved takes precedence; without one, or after an empty
    // function is set, the campaign list controller answers.
    return fonteIsAllSaved() ? fonteIsAllSaved()() : listaCampanhasController().getIsAllSaved();
}

TelaPrincipal::TelaPrincipal(const QString &titulo, JanelasTela janela, QWidget *pai)
    : QWidget(pai)
    , m_titulo(titulo)
    , m_janela(janela)
{
    setObjectName(QStringLiteral("telaPrincipal"));
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(cabecalho(titulo, this));

    m_linha = new QHBoxLayout();
    m_linha->setContentsMargins(0, 0, 0, 0);
    m_linha->setSpacing(0);
    m_colunaNavegacao = new QWidget(this);
    m_colunaNavegacao->setObjectName(QStringLiteral("navegacao"));
    m_colunaNavegacao->setFixedWidth(100);
    // The column sits on the screens' background: the free space and the thin line between
    // the tiles (their 1-unit margins) show the colour of the screen bodies, not the bare
    // window canvas.
    const QColor cor = Tema::fundoOpaco();
    m_colunaNavegacao->setAttribute(Qt::WA_StyledBackground);
    m_colunaNavegacao->setStyleSheet(QStringLiteral("QWidget#navegacao { background: %1; }").arg(cor.name()));
    m_navegacao = new QVBoxLayout(m_colunaNavegacao);
    m_navegacao->setContentsMargins(0, 0, 0, 0);
    m_navegacao->setSpacing(0);
    m_linha->addWidget(m_colunaNavegacao);
    // The body is created without a parent; adding it to the row, once that row belongs to this
    // window's layout, makes the window its owner.
    m_corpo = getBody(m_janela);
    m_linha->addWidget(m_corpo, 1);
    coluna->addLayout(m_linha, 1);
    montarNavegacao();
    // The satisfaction alert, from the server this window runs: a notice at each firing (once
    // per terminal per hour) and the tile's mark while any terminal is in alert.
    AlertaSatisfacao &alerta = AlertaSatisfacao::instancia();
    connect(&alerta, &AlertaSatisfacao::disparou, this, [](const DisparoAlerta &disparo) {
        displayWarningToast(QStringLiteral("Alerta de satisfação"), disparo.texto(),
                            ToastDuration::TOAST_SUPER_LONG);
    });
    // Passing this as the context ends the connection with the window, so the alert instance can
    // outlive it. The tile is looked up at each signal because every redraw replaces the tiles,
    // and a stored pointer would go stale.
    connect(&alerta, &AlertaSatisfacao::estadoMudou, this, [this] {
        if (BotaoLateral *b = botao(JanelasTela::relatorioSatisfacao))
            b->definirMarcadorPendente(AlertaSatisfacao::instancia().algumEmAlerta());
    });
}

// Makes a new screen on each call, so nothing kept only in the previous widget survives a switch.
// The caller must place the result in a layout, since it has no parent yet.
QWidget *TelaPrincipal::getBody(JanelasTela janela)
{
    // A screen shows the parameters as they are now: a command line may have changed the data
    // folder or the selected firmware meanwhile.
    recarregarParametros();
    switch (janela) {
    case JanelasTela::configuracao:
        return new TelaConfiguracao();
    case JanelasTela::campanhaMarket:
        return new TelaCampanha;
    case JanelasTela::configAtualizacaoKVN42:
        return new TelaAtualizacaoKVN42;
    case JanelasTela::terminais:
        return new TelaTerminais;
    case JanelasTela::relatorioSatisfacao:
        // Leaves the switch for the final return, which also gives a value outside the listed
        // cases a screen instead of a null pointer.
        break;
    }
    return new TelaSatisfacao;
}

BotaoLateral *TelaPrincipal::_getBotaoLateral(JanelasTela janela, const QString &icone, const QString &texto)
{
    // Pending campaigns are marked only while another screen is open: with unsaved changes the
    // mark shows from the terminals screen but not on the campaign screen itself. The satisfaction
    // mark does not depend on the open screen.
    const bool marcador =
        (janela == JanelasTela::campanhaMarket && m_janela != JanelasTela::campanhaMarket && !isAllSaved()) ||
        (janela == JanelasTela::relatorioSatisfacao && AlertaSatisfacao::instancia().algumEmAlerta());
    // The parent matters beyond ownership: botao finds the tiles by searching the children of this
    // column.
    auto *botao = new BotaoLateral(janela, icone, texto, janela == m_janela, marcador, m_colunaNavegacao);
    connect(botao, &QAbstractButton::clicked, this, [this, janela] { selecionar(janela); });
    return botao;
}

void TelaPrincipal::montarNavegacao()
{
    // takeAt hands the layout item to the caller, so it is deleted here; the stretch item has no
    // widget. The tiles themselves wait for the event loop, because this often runs inside the
    // click of one of them and deleting the sender at once would crash.
    while (QLayoutItem *item = m_navegacao->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_navegacao->addWidget(_getBotaoLateral(JanelasTela::campanhaMarket, QStringLiteral("perm_media"),
                                            QStringLiteral("Campanha Marketing")));
    m_navegacao->addWidget(_getBotaoLateral(JanelasTela::relatorioSatisfacao,
                                            QStringLiteral("sentiment_satisfied"),
                                            QStringLiteral("Relatório Satisfação")));
    m_navegacao->addWidget(
        _getBotaoLateral(JanelasTela::terminais, QStringLiteral("devices"), QStringLiteral("Terminais")));
    // Pushes the two tiles added after it to the bottom of the column.
    m_navegacao->addStretch(1);
    m_navegacao->addWidget(_getBotaoLateral(JanelasTela::configAtualizacaoKVN42,
                                            QStringLiteral("system_update"),
                                            QStringLiteral("Atualização KVNs")));
    m_navegacao->addWidget(_getBotaoLateral(JanelasTela::configuracao, QStringLiteral("settings"),
                                            QStringLiteral("Configurações")));
}

BotaoLateral *TelaPrincipal::botao(JanelasTela janela) const
{
    const auto botoes = m_colunaNavegacao->findChildren<BotaoLateral *>();
    for (BotaoLateral *b : botoes) {
        // Tiles of the previous drawing wait for deleteLater; only the current ones are in the layout.
        if (b->janela() == janela && m_navegacao->indexOf(b) >= 0)
            return b;
    }
    return nullptr;
}

void TelaPrincipal::selecionar(JanelasTela janela)
{
    // Tested before the id changes, since it concerns the screen being left. It warns without
    // blocking the switch, and also appears when the campaign tile is clicked while already open.
    if (m_janela == JanelasTela::campanhaMarket && !isAllSaved())
        displayWarningToast(QStringLiteral("Campanhas pendentes"),
                            QStringLiteral("Há campanhas pendentes a serem salvas."));
    if (janela != m_janela) {
        m_janela = janela;
        QWidget *novo = getBody(janela);
        if (m_corpo) {
            delete m_linha->replaceWidget(m_corpo, novo); // the layout item, not the screen
            // Hidden at once because it is out of the layout but still a child of the window until
            // the deferred deletion, and would otherwise stay drawn over the new screen.
            m_corpo->hide();
            m_corpo->deleteLater();
        } else {
            m_linha->addWidget(novo, 1);
        }
        m_corpo = novo;
        m_corpo->show();
    }
    // Runs even when the same tile is clicked again, which refreshes the marks.
    montarNavegacao();
}
