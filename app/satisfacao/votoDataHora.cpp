#include "satisfacao/votoDataHora.h"

#include <QLocale>

std::optional<QDateTime> getDateTime(const SatisfacaoEvento &voto)
{
    if (voto.dataEmitida.isEmpty())
        return std::nullopt;
    static const QStringList formatos{QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                      QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/MM/dd hh:mm:ss"),
                                      QStringLiteral("yyyy/MM/dd")};
    for (const QString &formato : formatos) {
        const QDateTime dt = QDateTime::fromString(voto.dataEmitida, formato);
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

QString getDayOfWeek(const SatisfacaoEvento &voto)
{
    const auto dt = getDateTime(voto);
    if (!dt)
        return {};
    return QLocale::c().dayName(dt->date().dayOfWeek(), QLocale::LongFormat);
}
