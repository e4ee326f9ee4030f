#pragma once

#include <QString>
#include <QtGlobal>

// Microseconds since 1970-01-01 00:00 UTC, from the system clock.
qint64 agoraMicros();

// Local time as ISO-8601 without zone: yyyy-MM-ddTHH:mm:ss.mmm, plus three digits of
// microseconds only when they are not zero. `separador` replaces the "T".
QString isoLocal(qint64 microsDesdeEpoch, QChar separador = QLatin1Char('T'));

// Modification time of a file in microseconds since the epoch, or -1 when it cannot be read.
qint64 modificacaoMicros(const QString &caminho);
