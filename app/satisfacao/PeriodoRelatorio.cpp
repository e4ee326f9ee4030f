/*
 * Gives a period's bounds as local moments, cutting the milliseconds that endOfDay() carries:
 * 23:59:59.999 becomes 23:59:59.
 */
#include "satisfacao/PeriodoRelatorio.h"

QDateTime PeriodoRelatorio::inicio() const
{
    return de.startOfDay();
}

QDateTime PeriodoRelatorio::fim() const
{
    const QDateTime ultimo = ate.endOfDay();
    return ultimo.addMSecs(-ultimo.time().msec());
}
