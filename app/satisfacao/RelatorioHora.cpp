#include "satisfacao/RelatorioHora.h"

QList<ChartHorario> RelatorioHora::chavesIniciais() const
{
    QList<ChartHorario> chaves;
    for (int h = 9; h <= 18; ++h)
        chaves << getChartHorarioByInt(h);
    return chaves;
}
