#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A read-write connection of its own to the database file, for a worker that writes beside the
// event loop's connection: the worker may wait on a lock another process holds, the loop never
// does. Open, use and close it on one thread. Failures are FalhaBanco with the SQLite code.
class ConexaoEscrita
{
public:
    ConexaoEscrita(const QString &caminho, int esperaOcupadoMs);
    ~ConexaoEscrita();
    ConexaoEscrita(const ConexaoEscrita &) = delete;
    ConexaoEscrita &operator=(const ConexaoEscrita &) = delete;

    void executar(const char *sql);
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// One prepared statement run many times with new values; every value is bound.
class ComandoEscrita
{
public:
    ComandoEscrita(ConexaoEscrita &conexao, const QString &sql);
    ~ComandoEscrita();
    ComandoEscrita(const ComandoEscrita &) = delete;
    ComandoEscrita &operator=(const ComandoEscrita &) = delete;

    // Binds the values in order, runs the statement to its end and makes it ready again.
    void executar(const QVariantList &valores);

private:
    [[noreturn]] void falhar(int codigo) const;

    sqlite3 *m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
};
