#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

struct RelatorioAgrupado;

// One horizontal bar per terminal from the zero line (left for a negative index, right for a
// positive one), coloured with the satisfaction colour of its average grade, the index and the
// number of votes beside it. Terminals with too few votes are drawn faded.
class GraficoBarrasTerminais : public QWidget
{
    Q_OBJECT
public:
    struct Barra
    {
        QString rotulo;
        std::optional<double> indice;
        qint64 votos = 0;
        QColor cor;
        bool classificado = true;
        QString tendencia; // "↓ −12", empty when there is nothing to compare
    };

    static constexpr int kAlturaBarra = 30;

    explicit GraficoBarrasTerminais(QWidget *pai = nullptr);

    void definirBarras(const QList<Barra> &barras);
    const QList<Barra> &barras() const { return m_barras; }
    // The bars of a report, in its order.
    static QList<Barra> barrasDe(const RelatorioAgrupado &relatorio);
    // The text beside a bar: "+35 · 25 votos · ↓ −12".
    static QString textoAoLado(const Barra &barra);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QList<Barra> m_barras;
};
