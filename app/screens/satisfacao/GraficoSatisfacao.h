#pragma once

#include "satisfacao/NivelSatisfacao.h"

#include <QChartView>
#include <QList>

class QGraphicsSimpleTextItem;
class QPieSeries;
class QPieSlice;

// Pie chart of the votes per level, with an empty centre. One section per level that has votes,
// in level order, titled with its percentage; the section under the pointer is drawn with a
// thicker ring and a larger title. Without votes a single grey section without title is shown.
class GraficoSatisfacao : public QChartView
{
    Q_OBJECT
public:
    struct Secao
    {
        QString titulo;
        QString legenda;
        QColor cor;
        int valor = 0;
    };

    static constexpr int kRaioCentro = 40;
    static constexpr int kRaioSecao = 25;
    static constexpr int kRaioSecaoTocada = 35;
    static QColor corSemDados() { return QColor(0x9E, 0x9E, 0x9E); }

    // The sections for the totals of a period: the shown levels, or the single "Sem Dados" one.
    static QList<Secao> secoesDe(const ContagemNiveis &totais);
    // count ÷ total × 100 with exactly one decimal and a point, followed by "%".
    static QString tituloPercentual(int contagem, int total);

    explicit GraficoSatisfacao(QWidget *pai = nullptr);

    void definirSecoes(const QList<Secao> &secoes);
    const QList<Secao> &secoes() const { return m_secoes; }
    QList<QPieSlice *> fatias() const;
    int secaoTocada() const { return m_tocada; }
    void tocar(int indice);
    // Radii in pixels of the current drawing (after scaling down to fit the chart).
    qreal raioExterno(bool tocada) const;
    // Below 1 when the chart is too small for the radii in units.
    qreal escala() const { return m_escala; }

signals:
    void secaoTocadaMudou(int indice);

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    void aoPairar(QPieSeries *serie, QPieSlice *fatia, bool estado);
    void aplicarGeometria();
    void desenharTitulos();

    QList<Secao> m_secoes;
    bool m_semDados = true;
    QPieSeries *m_base;
    QPieSeries *m_destaque; // same sections; only the touched one is painted, with the larger radius
    QList<QGraphicsSimpleTextItem *> m_titulos;
    int m_tocada = -1;
    qreal m_escala = 1.0;
};
