#pragma once

#include <QString>
#include <QStringList>

// Named date patterns, written in the common date-format notation (dd day, MM month, yyyy
// year, HH hour 0-23, hh hour 1-12, mm minute, ss second, EEEE full weekday name).
enum class DateFormatType { SQL, ONLY_DATE, DAY_OF_WEEK };

// The pattern text of the type ("yyyy-MM-dd HH:mm:ss", "dd/MM/yyyy", "EEEE").
QString formato(DateFormatType tipo);

// Patterns tried, in this order, when a date is read from text.
const QStringList &listaDeFormatosValidos();
