/*
 * Draws a glyph that bobs up and down for as long as the widget is shown. The first show creates
 * an endless animation, whose steps turn progress into a vertical offset and repaint; hiding stops
 * it, so a hidden icon costs no repaints.
 */
#include "widgedsUteis/TweenIconUtil.h"

#include "widgedsUteis/IconeMaterial.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kMeioCicloMs = 600;
constexpr int kAcima = 4;  // 0.5 x 8
constexpr int kAbaixo = 6; // 0.75 x 8
} // namespace

TweenIconUtil::TweenIconUtil(const QString &icone, const QColor &cor, int tamanhoPx, QWidget *pai)
    : QWidget(pai)
    , m_icone(icone)
    , m_cor(cor)
    , m_tamanho(tamanhoPx)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    // The same offset the animation begins with, so the first paint is already in place.
    m_deslocamento = deslocamentoNoCiclo(0);
}

QSize TweenIconUtil::sizeHint() const
{
    // Room for the whole movement: a glyph of 24 gets a height of 24 + 4 + 6 = 34.
    return QSize(m_tamanho, m_tamanho + kAcima + kAbaixo);
}

// Progress 0 gives v = -0.75 and an offset of 6, the lowest point. Progress 0.5 gives v = 0.5 and
// -4, the highest. Progress 1 is back at 6, so the loop repeats without a jump.
qreal TweenIconUtil::deslocamentoNoCiclo(qreal progresso)
{
    static const QEasingCurve curva(QEasingCurve::InCirc);
    // Forward in the first half, the same curve played backwards in the second.
    const qreal t = progresso < 0.5 ? progresso * 2 : (1 - progresso) * 2;
    const qreal v = -0.75 + 1.25 * curva.valueForProgress(t);
    return -8 * v;
}

bool TweenIconUtil::animando() const
{
    return m_animacao && m_animacao->state() == QAbstractAnimation::Running;
}

void TweenIconUtil::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    if (!m_animacao) {
        m_animacao = new QVariantAnimation(this);
        m_animacao->setStartValue(0.0);
        m_animacao->setEndValue(1.0);
        m_animacao->setDuration(2 * kMeioCicloMs);
        m_animacao->setLoopCount(-1);
        connect(m_animacao, &QVariantAnimation::valueChanged, this, [this](const QVariant &valor) {
            m_deslocamento = deslocamentoNoCiclo(valor.toReal());
            update();
        });
    }
    // After a hide the animation was stopped, so this begins a new cycle from the lowest point.
    m_animacao->start();
}

void TweenIconUtil::hideEvent(QHideEvent *evento)
{
    QWidget::hideEvent(evento);
    if (m_animacao)
        m_animacao->stop();
}

void TweenIconUtil::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::TextAntialiasing);
    pintor.setFont(IconeMaterial::fonte(m_tamanho));
    pintor.setPen(m_cor);
    // With offsets from -4 to 6 the top of the glyph's box moves between 0 and 10, which keeps the
    // box inside the widget.
    const QRectF alvo(0, kAcima + m_deslocamento, m_tamanho, m_tamanho);
    pintor.drawText(alvo, Qt::AlignCenter, m_icone);
}
