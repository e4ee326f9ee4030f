#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

struct RelatorioAgrupado;

// The daily satisfaction index of the period as a line (−100 to +100 with the zero line), the
// previous period's days dashed behind it. A day without votes has no point: the line breaks there.
class GraficoIndiceDiario : public QWidget
{
    Q_OBJECT
public:
    struct Dia
    {
        QDate data;
        std::optional<double> indice;
        std::optional<double> indiceAnterior; // the same day of the previous period
        qint64 votos = 0;
    };

    explicit GraficoIndiceDiario(QWidget *pai = nullptr);

    void definirDias(const QList<Dia> &dias);
    const QList<Dia> &dias() const { return m_dias; }
    static QList<Dia> diasDe(const RelatorioAgrupado &relatorio);
    // Where a day's point is drawn (tests); none for a day without votes.
    std::optional<QPointF> ponto(int dia) const;

    QSize sizeHint() const override { return QSize(560, 260); }
    QSize minimumSizeHint() const override { return QSize(300, 160); }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QRectF areaGrafico() const;
    QPointF posicao(int dia, double indice) const;

    QList<Dia> m_dias;
};
