#pragma once

#include <QDate>
#include <QDateTime>

// The whole local days of a report, `de` to `ate` inclusive. The screen, the command line and the
// spreadsheet take their bounds from here, so a day whose clock skipped midnight (the period
// starts at the first moment that exists on it) is counted the same everywhere.
struct PeriodoRelatorio
{
    QDate de;
    QDate ate;

    // First moment of `de` that exists: 00:00:00, or the first after a clock jump over midnight.
    QDateTime inicio() const;
    // 23:59:59 of `ate` (the last whole second that exists on it).
    QDateTime fim() const;
    qint64 dias() const { return de.daysTo(ate) + 1; }
    bool valido() const { return de.isValid() && ate.isValid() && de <= ate; }
    // The same number of days right before `de`: what the trend compares with.
    PeriodoRelatorio anterior() const { return {de.addDays(-dias()), de.addDays(-1)}; }

    // The days of the dates of two moments (the screen's filter).
    static PeriodoRelatorio deMomentos(const QDateTime &inicio, const QDateTime &fim)
    {
        return {inicio.date(), fim.date()};
    }

    bool operator==(const PeriodoRelatorio &) const = default;
};
