#pragma once

#include "satisfacao/RelatorioAgrupado.h"

#include <QWidget>

class GraficoIndiceDiario;
class QLabel;

// Carousel page: the daily index of the period as a line, with the period's index and its trend.
class PaginaIndiceDiario : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaIndiceDiario(QWidget *pai = nullptr);

    void definirRelatorio(const RelatorioAgrupado *relatorio);

    GraficoIndiceDiario *grafico() const { return m_grafico; }
    QLabel *rotuloResumo() const { return m_resumo; }

private:
    QLabel *m_resumo;
    GraficoIndiceDiario *m_grafico;
};
