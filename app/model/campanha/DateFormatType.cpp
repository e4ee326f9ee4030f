/*
 * Supplies the pattern text of each named date format and the list of patterns for reading dates.
 */
#include "model/campanha/DateFormatType.h"

QString formato(DateFormatType tipo)
{
    switch (tipo) {
    case DateFormatType::SQL:
        return QStringLiteral("yyyy-MM-dd HH:mm:ss");
    case DateFormatType::ONLY_DATE:
        return QStringLiteral("dd/MM/yyyy");
    case DateFormatType::DAY_OF_WEEK:
        return QStringLiteral("EEEE");
    }
    return {};
}

const QStringList &listaDeFormatosValidos()
{
    // Patterns with a time precede their date-only forms, so the longer match is tried first.
    static const QStringList formatos{QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                      QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/MM/dd hh:mm:ss"),
                                      QStringLiteral("yyyy/MM/dd")};
    return formatos;
}
