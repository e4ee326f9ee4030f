#include "satisfacao/RelatorioHora.h"

#include "base/Excecao.h"

ChartHorario RelatorioHora::getTypeLogic(const SatisfacaoEvento &voto) const
{
    // A NULL hour is no hour: never the first row of the table.
    if (voto.horaAusente)
        throw Excecao(QStringLiteral("Hora ausente"));
    return getChartHorarioByInt(voto.horaCheia);
}

QList<ChartHorario> RelatorioHora::chavesIniciais() const
{
    QList<ChartHorario> chaves;
    for (int h = 9; h <= 18; ++h)
        chaves << getChartHorarioByInt(h);
    return chaves;
}
