/*
 * Reads one column of the current SQLite row as an int or as text, picking the accessor by the
 * storage class SQLite reports and leaving the rest of the conversion to QVariant or QString. Both
 * functions expect a statement positioned on a row. They ask for the type before fetching the
 * value, because a fetch may convert the value and leave its type undefined.
 */
#include "satisfacao/leituraVotos.h"

#include <QVariant>

#include <sqlite3.h>

#include <climits>

int inteiroDaColuna(sqlite3_stmt *st, int c, bool *ok)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(st, c);
        // A value outside the int range, such as 3000000000, goes on to QVariant, which then
        // decides both the result and `ok`.
        if (v >= INT_MIN && v <= INT_MAX) {
            if (ok)
                *ok = true;
            return int(v);
        }
        return QVariant(v).toInt(ok);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c)).toInt(ok);
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c)))
            .toInt(ok);
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)),
                                   sqlite3_column_bytes(st, c)))
            .toInt(ok);
    default:
        // NULL ends up here: an empty QVariant gives 0 and sets `ok` to false.
        return QVariant().toInt(ok);
    }
}

QString textoDaColuna(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, c))).toString();
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c)).toString();
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        // The column may have been read as blob first; fetch the text form explicitly.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    default:
        return QString();
    }
}
