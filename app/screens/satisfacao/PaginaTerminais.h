#pragma once

#include "satisfacao/RelatorioAgrupado.h"

#include <QWidget>

class GraficoBarrasTerminais;
class QLabel;
class QScrollArea;

// Carousel page: the terminals of the period compared, one bar each (GraficoBarrasTerminais),
// worst first; the bars scroll when there are more terminals than room.
class PaginaTerminais : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaTerminais(QWidget *pai = nullptr);

    void definirRelatorio(const RelatorioAgrupado *relatorio);

    GraficoBarrasTerminais *grafico() const { return m_grafico; }
    QLabel *rotuloResumo() const { return m_resumo; }
    QScrollArea *rolagem() const { return m_rolagem; }

private:
    QLabel *m_resumo;
    QScrollArea *m_rolagem;
    GraficoBarrasTerminais *m_grafico;
};
