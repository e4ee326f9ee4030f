#pragma once

#include "model/campanha/avaliacaoAgenda.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QTime>
#include <QWidget>

#include <optional>

// Seven days side by side with the hours of the day: a row per day, 24 hours wide, one bar
// per campaign that plays that day, in the campaign's colour, its name in the tooltip. Each day
// is also a list item that Tab reaches and a screen reader reads as text
// ("qui 17/12: Ofertas 00:00–24:00, Natal 08:00–12:00").
class LinhaTempoSemana : public QWidget
{
    Q_OBJECT
public:
    struct Barra
    {
        QString nome;
        QColor cor;
        QList<IntervaloMinutos> intervalos;
    };
    struct Dia
    {
        QDate data;
        QList<Barra> barras;
    };

    explicit LinhaTempoSemana(QWidget *pai = nullptr);

    // marca: the chosen moment, drawn on the first day.
    void definir(const QList<Dia> &dias, std::optional<QTime> marca);
    const QList<Dia> &dias() const { return m_dias; }
    // The tooltip at a point of the widget: campaign and hours of the bar there, or empty.
    QString dicaEm(const QPoint &ponto) const;
    // A day as text: its label, then each campaign with its hours.
    static QString textoDoDia(const Dia &dia);
    // The list items of the days, in order.
    QList<QWidget *> linhasAcessiveis() const { return m_linhas; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    int larguraRotulo() const;
    int alturaDia(const Dia &dia) const;
    // The drawing area of the hours, in widget coordinates (without the day labels).
    QRectF areaHoras() const;
    double xDoMinuto(int minuto) const;
    void posicionarLinhas();

    QList<Dia> m_dias;
    std::optional<QTime> m_marca;
    QList<QWidget *> m_linhas;
};
