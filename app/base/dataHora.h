#pragma once

#include <QString>
#include <QtGlobal>

class QDateTime;

// Microseconds since 1970-01-01 00:00 UTC, from the system clock.
qint64 agoraMicros();

// Local time as ISO-8601 without zone: yyyy-MM-ddTHH:mm:ss.mmm, plus three digits of
// microseconds only when they are not zero. `separador` replaces the "T".
QString isoLocal(qint64 microsDesdeEpoch, QChar separador = QLatin1Char('T'));

// Modification time of a file in microseconds since the epoch, or -1 when it cannot be read.
qint64 modificacaoMicros(const QString &caminho);

// "yyyy-MM-dd HH:mm:ss" from the date and the time of day as given. Unlike QDateTime::toString,
// also for a local time the clock skipped (a day without a midnight): the stored vote texts and
// the period bounds compared with them are plain texts.
QString textoDataHoraSql(const QDateTime &dataHora);
