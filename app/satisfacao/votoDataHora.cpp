#include "satisfacao/votoDataHora.h"

#include "model/campanha/date_utils.h"

#include <QLocale>

std::optional<QDateTime> getDateTime(const SatisfacaoEvento &voto)
{
    // The accepted date patterns, read leniently: text after the last field is ignored.
    return stringToDate(voto.dataEmitida);
}

QString getDayOfWeek(const SatisfacaoEvento &voto)
{
    const auto dt = getDateTime(voto);
    if (!dt)
        return {};
    // The date of the text, also for a time the local clock skipped (no such moment exists).
    return QLocale::c().dayName(dt->date().dayOfWeek(), QLocale::LongFormat);
}
