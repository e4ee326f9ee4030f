#include "screens/campanha/RotuloElidido.h"

#include <QFontMetrics>

RotuloElidido::RotuloElidido(const QString &texto, QWidget *pai)
    : QLabel(texto, pai)
    , m_texto(texto)
{
    setAccessibleName(texto);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void RotuloElidido::definirTexto(const QString &texto)
{
    if (texto == m_texto)
        return;
    m_texto = texto;
    // A screen reader reads the whole text, not what fits.
    setAccessibleName(texto);
    elidir();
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
    const QString cortado = QFontMetrics(font()).elidedText(m_texto, Qt::ElideRight, width());
    // setText asks the layout again; skip it when nothing changed.
    if (cortado != text())
        setText(cortado);
}
