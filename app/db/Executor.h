#pragma once

#include "base/Excecao.h"

#include <QList>
#include <QPair>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

using Linha = QVariantMap;
using ValoresColunas = QList<QPair<QString, QVariant>>;

class FalhaBanco : public Excecao
{
public:
    explicit FalhaBanco(QString mensagem, int codigoSqlite = 0)
        : Excecao(std::move(mensagem))
        , m_codigoSqlite(codigoSqlite)
    {
    }
    LUMIVOX_EXCECAO(FalhaBanco)

    // True when another connection held the lock that the statement needed: the statement may
    // succeed when tried again.
    bool ocupado() const;

private:
    int m_codigoSqlite;
};

// Binds one value by its type (null, integer, real, blob, else UTF-8 text); answers the SQLite
// code.
int vincularValor(sqlite3_stmt *stmt, int posicao, const QVariant &valor);
// The value of column c of the current row (integer, real, text, blob or null).
QVariant valorColuna(sqlite3_stmt *stmt, int c);

// Runs statements on the database or on an open transaction. Table and column names come from
// the program; every value travels as a bound parameter.
class Executor
{
public:
    explicit Executor(sqlite3 *db);
    virtual ~Executor() = default;

    void execute(const QString &sql, const QVariantList &args = {});
    QList<Linha> query(const QString &tabela, const QStringList &colunas = {}, const QString &where = {},
                       const QVariantList &args = {});
    qint64 insert(const QString &tabela, const ValoresColunas &valores);
    int update(const QString &tabela, const ValoresColunas &valores, const QString &where,
               const QVariantList &args);
    int deleteWhere(const QString &tabela, const QString &where, const QVariantList &args);
    // Rows of an arbitrary statement (used for pragmas).
    QList<Linha> rawQuery(const QString &sql, const QVariantList &args = {});

protected:
    sqlite3 *m_db;
};

class Transacao : public Executor
{
public:
    using Executor::Executor;
};
