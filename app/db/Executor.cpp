/*
 * Turns SQL text and QVariant values into SQLite calls, and result rows into maps keyed by column
 * name. The Executor methods build their text and hand it to a Comando, which prepares the
 * statement, binds the values, steps it and finalizes it on destruction. Values go in through ?
 * markers, but table names, column names and conditions are joined into the text as given. A
 * failed prepare, bind or step becomes a FalhaBanco with SQLite's extended code, which ocupado
 * later examines.
 */
#include "db/Executor.h"

#include <sqlite3.h>

namespace {

// The message and code belong to the connection's latest call, so this has to run before anything
// else uses the connection.
[[noreturn]] void falhar(sqlite3 *db, const QString &sql)
{
    throw FalhaBanco(QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" [") + sql + QLatin1Char(']'),
                     sqlite3_extended_errcode(db));
}

class Comando
{
public:
    Comando(sqlite3 *db, const QString &sql, const QVariantList &args)
        : m_db(db)
        , m_sql(sql)
    {
        const QByteArray texto = sql.toUtf8();
        // With no tail pointer passed, only the first statement of the text is compiled.
        if (sqlite3_prepare_v2(db, texto.constData(), int(texto.size()), &m_stmt, nullptr) != SQLITE_OK)
            falhar(db, sql);
        // SQLite counts parameters from 1, the list from 0.
        for (int i = 0; i < args.size(); ++i)
            bind(i + 1, args.at(i));
    }
    ~Comando() { sqlite3_finalize(m_stmt); }
    Comando(const Comando &) = delete;
    Comando &operator=(const Comando &) = delete;

    // Steps once; true while a row is available.
    bool passo()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        falhar(m_db, m_sql);
    }

    // Two result columns with the same name share one key, and the later one wins; a join needs
    // aliases to keep both.
    Linha linha() const
    {
        Linha l;
        const int n = sqlite3_column_count(m_stmt);
        for (int c = 0; c < n; ++c)
            l.insert(QString::fromUtf8(sqlite3_column_name(m_stmt, c)), valor(c));
        return l;
    }

private:
    void bind(int pos, const QVariant &v)
    {
        if (vincularValor(m_stmt, pos, v) != SQLITE_OK)
            falhar(m_db, m_sql);
    }

    QVariant valor(int c) const { return valorColuna(m_stmt, c); }

    sqlite3 *m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
};

QString condicao(const QString &where)
{
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
}

} // namespace

QVariant valorColuna(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_TEXT:
        // The explicit byte count keeps text with embedded zeros whole. The copy is needed because
        // SQLite's pointer is valid only until the next step or finalize.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                   sqlite3_column_bytes(stmt, c)));
    default:
        return QVariant();
    }
}

int vincularValor(sqlite3_stmt *stmt, int posicao, const QVariant &v)
{
    // Tested before the type, since a typed null would otherwise be converted to 0 or to empty
    // text.
    if (v.isNull() || !v.isValid())
        return sqlite3_bind_null(stmt, posicao);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, posicao, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, posicao, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, because the local buffer is gone when
        // this returns.
        return sqlite3_bind_blob64(stmt, posicao, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        // Types not listed above are stored in the form QVariant::toString gives them.
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(stmt, posicao, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

bool FalhaBanco::ocupado() const
{
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    const int primario = m_codigoSqlite & 0xff;
    return primario == SQLITE_BUSY || primario == SQLITE_LOCKED;
}

Executor::Executor(sqlite3 *db)
    : m_db(db)
{
}

void Executor::execute(const QString &sql, const QVariantList &args)
{
    Comando c(m_db, sql, args);
    // Rows are discarded, but stepping goes on until the statement is done, so one that answers
    // rows still completes.
    while (c.passo()) {
    }
}

QList<Linha> Executor::rawQuery(const QString &sql, const QVariantList &args)
{
    Comando c(m_db, sql, args);
    QList<Linha> linhas;
    while (c.passo())
        linhas << c.linha();
    return linhas;
}

QList<Linha> Executor::query(const QString &tabela, const QStringList &colunas, const QString &where,
                             const QVariantList &args)
{
    const QString lista = colunas.isEmpty() ? QStringLiteral("*") : colunas.join(QStringLiteral(", "));
    return rawQuery(QStringLiteral("SELECT ") + lista + QStringLiteral(" FROM ") + tabela + condicao(where),
                    args);
}

qint64 Executor::insert(const QString &tabela, const ValoresColunas &valores)
{
    QStringList nomes;
    QStringList marcas;
    QVariantList args;
    // Names, markers and values grow together, so the nth marker matches the nth value: nome and
    // versao give "(nome, versao) VALUES (?, ?)".
    for (const auto &[nome, valor] : valores) {
        nomes << nome;
        marcas << QStringLiteral("?");
        args << valor;
    }
    execute(QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" (") +
                nomes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
            args);
    // The rowid is kept per connection, so it is read before another insert can replace it.
    return sqlite3_last_insert_rowid(m_db);
}

int Executor::update(const QString &tabela, const ValoresColunas &valores, const QString &where,
                     const QVariantList &args)
{
    QStringList sets;
    QVariantList todos;
    for (const auto &[nome, valor] : valores) {
        sets << nome + QStringLiteral(" = ?");
        todos << valor;
    }
    // The SET markers precede those of WHERE in the text, so the condition's values go last: two
    // columns and one argument bind as 1, 2 and 3.
    todos << args;
    execute(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                condicao(where),
            todos);
    return sqlite3_changes(m_db);
}

int Executor::deleteWhere(const QString &tabela, const QString &where, const QVariantList &args)
{
    // With an empty condition there is no WHERE, and the whole table is emptied.
    execute(QStringLiteral("DELETE FROM ") + tabela + condicao(where), args);
    return sqlite3_changes(m_db);
}
