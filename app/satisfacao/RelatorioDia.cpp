/*
 * Picks a vote's weekday key by converting its day's name.
 */
#include "satisfacao/RelatorioDia.h"

#include "satisfacao/votoDataHora.h"

ChartDiaSemana RelatorioDia::getTypeLogic(const SatisfacaoEvento &voto) const
{
    return getChartDiaSemanaByString(getDayOfWeek(voto));
}
