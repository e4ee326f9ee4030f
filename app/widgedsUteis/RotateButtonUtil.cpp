/*
 * Paints a raised disc with a glyph turned by m_angulo. A click restarts the animation and then
 * runs the action in the same call; each animation step writes the angle and asks for a repaint.
 */
#include "widgedsUteis/RotateButtonUtil.h"

#include "widgedsUteis/IconeMaterial.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kIcone = 24;
constexpr int kEspaco = 14;
} // namespace

RotateButtonUtil::RotateButtonUtil(const QString &icone, std::function<void()> acao, QWidget *pai)
    : QAbstractButton(pai)
    , m_icone(icone)
    , m_acao(std::move(acao))
    , m_giro(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    m_giro->setStartValue(0.0);
    m_giro->setEndValue(360.0);
    m_giro->setDuration(280);
    connect(m_giro, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angulo = v.toReal();
        update();
    });
    // The turn ends at 360, which looks the same as 0; resetting makes angulo() report the rest
    // position.
    connect(m_giro, &QVariantAnimation::finished, this, [this] {
        m_angulo = 0;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Always one whole turn from the start position.
        m_giro->stop();
        m_angulo = 0;
        m_giro->start();
        // An empty std::function throws when called, hence the test. The turn has already started,
        // so girando() is true inside the action.
        if (m_acao)
            m_acao();
    });
    setFixedSize(sizeHint());
}

QSize RotateButtonUtil::sizeHint() const
{
    // 24 for the glyph, 14 on both sides and 4 for the margins around the disc: 56.
    const int lado = kIcone + 2 * kEspaco + 4;
    return QSize(lado, lado);
}

bool RotateButtonUtil::girando() const
{
    return m_giro->state() == QAbstractAnimation::Running;
}

void RotateButtonUtil::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In the 56 x 56 widget the disc is 52 x 52 with its top at 1. The shadow, 2 lower, ends at 55
    // and is not cut off.
    const QRectF circulo = QRectF(rect()).adjusted(2, 1, -2, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(circulo.translated(0, 2));
    p.setBrush(isDown() ? QColor(0xCF, 0xD8, 0xDC) : QColor(0xEC, 0xEF, 0xF1));
    p.drawEllipse(circulo);
    // The origin moves to the disc's centre before the rotation, and the text rectangle is centred
    // on that origin, so the glyph turns in place. Disc and shadow are painted earlier and stay
    // still.
    p.translate(circulo.center());
    p.rotate(m_angulo);
    p.setFont(IconeMaterial::fonte(kIcone));
    p.setPen(QColor(0x37, 0x47, 0x4F));
    p.drawText(QRectF(-kIcone / 2.0, -kIcone / 2.0, kIcone, kIcone), Qt::AlignCenter, m_icone);
}
