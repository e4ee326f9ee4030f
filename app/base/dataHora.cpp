/*
 * Reads the clock and file times as microseconds since the epoch and writes times as text for
 * people, logs and SQL.
 */
#include "base/dataHora.h"

#include <QDateTime>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

qint64 agoraMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString isoLocal(qint64 microsDesdeEpoch, QChar separador)
{
    // Floor division keeps times before 1970 on the right second.
    qint64 segundos = microsDesdeEpoch / 1000000;
    qint64 resto = microsDesdeEpoch % 1000000;
    // One microsecond before 1970 divides to second 0 with remainder -1; this makes it second -1
    // with 999999.
    if (resto < 0) {
        resto += 1000000;
        --segundos;
    }
    // localtime_r reads the zone once per process; QDateTime re-reads it on every call, which
    // costs a file check per log line on a busy server.
    const time_t t = time_t(segundos);
    struct tm partes
    {
    };
    // If the C library cannot convert the time, QDateTime fills the same fields, so the formatting
    // below serves both cases.
    if (!localtime_r(&t, &partes)) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(segundos * 1000, Qt::LocalTime);
        partes.tm_year = local.date().year() - 1900;
        partes.tm_mon = local.date().month() - 1;
        partes.tm_mday = local.date().day();
        partes.tm_hour = local.time().hour();
        partes.tm_min = local.time().minute();
        partes.tm_sec = local.time().second();
    }
    char texto[48];
    int n = std::snprintf(texto, sizeof texto, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d", partes.tm_year + 1900,
                          partes.tm_mon + 1, partes.tm_mday, char(separador.toLatin1()), partes.tm_hour,
                          partes.tm_min, partes.tm_sec, int(resto / 1000));
    // Milliseconds are always written, the three further digits only when not zero: 1500000 ends
    // in .500 and 1500250 in .500250.
    if (resto % 1000 != 0)
        n += std::snprintf(texto + n, sizeof texto - size_t(n), "%03d", int(resto % 1000));
    return QString::fromLatin1(texto, n);
}

qint64 modificacaoMicros(const QString &caminho)
{
    struct stat st
    {
    };
    // A failed stat gives -1, so callers must test for it before using the result as a time.
    if (::stat(caminho.toLocal8Bit().constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
}

QString textoDataHoraSql(const QDateTime &dataHora)
{
    // Uses the date and time as the QDateTime holds them, with no zone conversion; fractions of a
    // second are dropped.
    return dataHora.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           dataHora.time().toString(QStringLiteral("HH:mm:ss"));
}
