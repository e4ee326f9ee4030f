#pragma once

#include "db/SatisfacaoEvento.h"

#include <QDateTime>

#include <optional>

// `dataEmitida` read with the accepted date patterns (stringToDate: the first that fits, text after
// its last field ignored); nullopt when none does. On a day whose clock skipped an hour, a time
// inside the skipped hour gives an invalid QDateTime that still carries its date.
std::optional<QDateTime> getDateTime(const SatisfacaoEvento &voto);
// English weekday name of the vote's date ("Monday"..."Sunday"), empty when it has none.
QString getDayOfWeek(const SatisfacaoEvento &voto);
