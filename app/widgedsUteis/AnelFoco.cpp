/*
 * Paints a two-tone focus ring on an overlay that fills its target widget. The constructor fits
 * the overlay to the target and installs it as the target's event filter; from then on eventFilter
 * keeps its size and stacking in step, and paintEvent strokes both rings from the current
 * rectangle.
 */
#include "widgedsUteis/AnelFoco.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr qreal kBanda = 3;
constexpr qreal kRaio = 4;
} // namespace

AnelFoco::AnelFoco(QWidget *alvo)
    : QWidget(alvo)
{
    setObjectName(QStringLiteral("anelFoco"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(alvo->rect());
    alvo->installEventFilter(this);
    raise();
}

QColor AnelFoco::corExterna()
{
    // Blue grey 900, the darkest shade of the theme's primary colour.
    return QColor(0x26, 0x32, 0x38);
}

QColor AnelFoco::corInterna()
{
    return Qt::white;
}

bool AnelFoco::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == parent()) {
        // A child added to the target later would be stacked above the ring, so the ring goes back
        // on top.
        if (evento->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (evento->type() == QEvent::ChildAdded)
            raise();
    }
    return QWidget::eventFilter(objeto, evento);
}

void AnelFoco::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setBrush(Qt::NoBrush);
    const QRectF caixa = QRectF(rect());
    pintor.setPen(QPen(corExterna(), kBanda));
    // A pen is centred on its path: inset by 1.5, the band covers 0 to 3 from the edge and none of
    // it is cut off.
    pintor.drawRoundedRect(caixa.adjusted(kBanda / 2, kBanda / 2, -kBanda / 2, -kBanda / 2), kRaio, kRaio);
    pintor.setPen(QPen(corInterna(), 1));
    pintor.drawRoundedRect(caixa.adjusted(kBanda + 0.5, kBanda + 0.5, -kBanda - 0.5, -kBanda - 0.5), kRaio,
                           kRaio);
}
