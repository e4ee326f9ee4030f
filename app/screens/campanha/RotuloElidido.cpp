#include "screens/campanha/RotuloElidido.h"

#include <QFontMetrics>

RotuloElidido::RotuloElidido(const QString &texto, QWidget *pai)
    : QLabel(texto, pai)
    , m_texto(texto)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize RotuloElidido::minimumSizeHint() const
{
    return {20, QLabel::minimumSizeHint().height()};
}

void RotuloElidido::resizeEvent(QResizeEvent *evento)
{
    QLabel::resizeEvent(evento);
    elidir();
}

void RotuloElidido::elidir()
{
    setText(QFontMetrics(font()).elidedText(m_texto, Qt::ElideRight, width()));
}
