/*
 * Paints the switch from m_ligado and turns each click into a request. The click emits
 * pedidoDeMudanca with the opposite value, and the picture changes when setLigado() is called with
 * it.
 */
#include "widgedsUteis/Interruptor.h"

#include <QPainter>

Interruptor::Interruptor(QWidget *pai)
    : QAbstractButton(pai)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] { emit pedidoDeMudanca(!m_ligado); });
}

void Interruptor::setLigado(bool ligado)
{
    if (m_ligado == ligado)
        return;
    m_ligado = ligado;
    // Keeps the button's checked state equal to m_ligado. It emits toggled, not clicked, so it
    // raises no new request.
    setChecked(ligado);
    update();
}

void Interruptor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF trilho = QRectF(rect()).adjusted(2, 5, -2, -5);
    p.setPen(Qt::NoPen);
    p.setBrush(m_ligado ? QColor(0x60, 0x7D, 0x8B, 140) : QColor(0xBD, 0xBD, 0xBD));
    p.drawRoundedRect(trilho, trilho.height() / 2, trilho.height() / 2);
    const qreal d = height() - 4;
    // At 44 x 24, d is 20 and the knob's left edge is 1 when off and 23 when on.
    const QRectF botao(m_ligado ? width() - d - 1 : 1, 2, d, d);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(botao.translated(0, 1));
    p.setBrush(m_ligado ? QColor(0x60, 0x7D, 0x8B) : QColor(0xFA, 0xFA, 0xFA));
    p.drawEllipse(botao);
}
