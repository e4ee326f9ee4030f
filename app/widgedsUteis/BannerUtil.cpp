/*
 * Lays out and paints a message card from a Config it keeps for its whole life. The constructor
 * builds a row with the icon and a text column, while paintEvent draws the background and the
 * accent bar beneath them. Unless useMaxSize is set, the width depends on the window, so
 * ajustarLargura has to be called with the window's width before the card is measured.
 */
#include "widgedsUteis/BannerUtil.h"

#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/TweenIconUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kBarra = 6;
constexpr qreal kRaio = 18;
constexpr int kIcone = 24;
} // namespace

BannerUtil::BannerUtil(Config config, QWidget *pai)
    : QWidget(pai)
    , m_config(std::move(config))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *linha = new QHBoxLayout(this);
    const int vertical = qRound(m_config.verticalRowPadding);
    // The left margin is 6 + 8 + 4 = 18, which keeps the icon clear of the 6-wide accent bar.
    linha->setContentsMargins(kBarra + 8 + 4, vertical, 8, vertical);
    linha->setSpacing(8);

    QWidget *icone = nullptr;
    if (m_config.useAnimatedIcon)
        icone = new TweenIconUtil(m_config.icone, m_config.corDestaque, kIcone, this);
    else
        icone = IconeMaterial::rotulo(m_config.icone, m_config.corDestaque, kIcone, this);
    linha->addWidget(icone, 0, Qt::AlignVCenter);

    auto *coluna = new QVBoxLayout();
    coluna->setContentsMargins(8, 0, 8, 0);
    coluna->setSpacing(2);
    m_titulo = new QLabel(m_config.titulo, this);
    QFont fonteTitulo = m_titulo->font();
    fonteTitulo.setPixelSize(16);
    fonteTitulo.setBold(true);
    m_titulo->setFont(fonteTitulo);
    // The transparent background lets the card painted by paintEvent show behind the text.
    m_titulo->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_mensagem = new QLabel(m_config.mensagem, this);
    QFont fonteMensagem = m_mensagem->font();
    fonteMensagem.setPixelSize(14);
    m_mensagem->setFont(fonteMensagem);
    m_mensagem->setWordWrap(true);
    m_mensagem->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    coluna->addWidget(m_titulo);
    coluna->addWidget(m_mensagem);
    linha->addLayout(coluna, m_config.useMaxSize ? 1 : 0);
    if (!m_config.useMaxSize)
        linha->addStretch(0);
}

QString BannerUtil::textoTitulo() const
{
    return m_titulo->text();
}

QString BannerUtil::textoMensagem() const
{
    return m_mensagem->text();
}

void BannerUtil::ajustarLargura(int larguraJanela)
{
    if (m_config.useMaxSize)
        return;
    // Only as wide as the content: the message takes its natural width up to the limit, so a
    // short text stays on one line.
    const int limite = int(larguraJanela * 0.65);
    // The widest line between explicit line breaks, plus 2 so that the text does not wrap for lack
    // of a pixel. In a window 1000 wide the limit is 650: a line of 300 gets a minimum of 302, and
    // one of 900 is held at 650 and wraps.
    int natural = 0;
    const QStringList linhas = m_mensagem->text().split(QLatin1Char('\n'));
    for (const QString &linha : linhas)
        natural = qMax(natural, m_mensagem->fontMetrics().horizontalAdvance(linha) + 2);
    m_mensagem->setMinimumWidth(qMin(natural, limite));
    m_mensagem->setMaximumWidth(limite);
    // The whole card may take more than the message, 750 against 650 in a window 1000 wide, which
    // leaves room for the bar, the icon and the margins.
    setMaximumWidth(int(larguraJanela * 0.75));
    adjustSize();
}

void BannerUtil::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    QPainterPath cartao;
    cartao.addRoundedRect(QRectF(rect()), kRaio, kRaio);
    // The clip must be set before the bar is filled: it cuts the bar's square corners to the
    // card's curve.
    pintor.setClipPath(cartao);
    pintor.fillPath(cartao, m_config.corFundo);
    pintor.fillRect(QRect(0, 0, kBarra, height()), m_config.corDestaque);
}
