#pragma once

#include <QCalendarWidget>

// A month calendar that picks a range: the first click starts it, the second ends it (a day
// before the start starts it anew), a third click starts a new range. The range is highlighted.
// From the keyboard the arrows move the day cursor and Enter or Space picks the day under it;
// Page Up and Page Down change the month.
class CalendarioIntervalo : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit CalendarioIntervalo(QWidget *pai = nullptr);

    void definirIntervalo(const QDate &inicio, const QDate &fim);
    QDate inicio() const { return m_inicio; }
    QDate fim() const { return m_fim; }
    void escolher(const QDate &dia);

signals:
    void intervaloMudou();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void paintCell(QPainter *pintor, const QRect &area, QDate dia) const override;

private:
    void destacar();

    QDate m_inicio;
    QDate m_fim;
    QDate m_destacadoDe;
    QDate m_destacadoAte;
};
