#pragma once

#include "model/campanha/DateFormatType.h"
#include "model/campanha/DiaSemana.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// Weekday named by the text (any of mapaDiaSemanaTags, case and surrounding spaces ignored).
std::optional<DiaSemana> StringToDiaSemana(const QString &texto);

// Local date-time read with the first pattern of listaDeFormatosValidos that parses. Parsing
// is lenient: text after the pattern's last field is ignored; a pattern whose fields are out
// of range (a day 32) does not parse. Empty or unreadable text gives none, silently.
std::optional<QDateTime> stringToDate(const QString &texto);

// Hour and minute read leniently as "H:m" (08:30, 8:5). Logs "StringToHora: " + text and
// gives none when it does not read (the empty text included).
std::optional<QTime> stringToHora(const QString &texto);

// "HH:mm", or "" for none.
QString timeOfDayToString(const std::optional<QTime> &hora);

// The date in the type's pattern (weekday names always in English), or "" for none.
QString dateToString(const std::optional<QDateTime> &data,
                     DateFormatType dateFormatter = DateFormatType::ONLY_DATE);

// Same day at 00:00:00 (inicio true) or 23:59:59 (inicio false); milliseconds kept.
QDateTime resetDate(const QDateTime &data, bool inicio);
