#pragma once

#include <QAbstractButton>

// An on/off switch. It shows the value it is given; a click (or Space) only asks for the other
// value (pedidoDeMudanca), so the owner decides when the switch really changes. A screen reader
// hears a check box, checked while on; its name comes from the label that has it as buddy.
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
    // The owner sets the value: a click changes nothing by itself.
    void nextCheckState() override {}

private:
    bool m_ligado = false;
};
