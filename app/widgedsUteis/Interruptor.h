#pragma once

#include <QAbstractButton>

// An on/off switch. It shows the value it is given; a click only asks for the other value
// (pedidoDeMudanca), so the owner decides when the switch really changes.
class Interruptor : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Interruptor(QWidget *pai = nullptr);
    QSize sizeHint() const override { return QSize(44, 24); }
    void setLigado(bool ligado);
    bool ligado() const { return m_ligado; }

signals:
    void pedidoDeMudanca(bool novoValor);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    bool m_ligado = false;
};
