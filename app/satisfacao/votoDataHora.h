#pragma once

#include "db/SatisfacaoEvento.h"

#include <QDateTime>

#include <optional>

// `dataEmitida` read with the accepted date patterns, the first that fits; nullopt when none does.
std::optional<QDateTime> getDateTime(const SatisfacaoEvento &voto);
// English weekday name of the vote's date ("Monday"..."Sunday"), empty when it has none.
QString getDayOfWeek(const SatisfacaoEvento &voto);
