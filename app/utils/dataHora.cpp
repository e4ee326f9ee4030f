/*
 * Supplies wall-clock time and file modification times in microseconds since 1970, and formats
 * that same unit as local date and time text.
 */
#include "utils/dataHora.h"

#include <QDateTime>

#include <chrono>
#include <sys/stat.h>

qint64 agoraMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString isoLocal(qint64 microsDesdeEpoch, QChar separador)
{
    // Floor division keeps times before 1970 on the right millisecond.
    qint64 ms = microsDesdeEpoch / 1000;
    // The remainder takes the sign of the dividend: -1500 gives ms -1 and us -500, corrected below
    // to ms -2 and us 500.
    qint64 us = microsDesdeEpoch % 1000;
    if (us < 0) {
        us += 1000;
        --ms;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    QString texto = local.toString(QStringLiteral("yyyy-MM-dd")) + separador
        + local.toString(QStringLiteral("HH:mm:ss.zzz"));
    // The extra digits appear only when needed: a fraction of 234567 µs ends in ".234567", one of
    // 234000 µs in ".234".
    if (us != 0)
        texto += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    return texto;
}

qint64 modificacaoMicros(const QString &caminho)
{
    struct stat st {};
    // Any failure, a missing file included, comes back as -1.
    if (::stat(caminho.toLocal8Bit().constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
}
