/*
 * Runs SQL on a separate read-write connection, either as one-off text or through a prepared
 * statement reused with new values. Both paths report failures through falharConexao, which adds
 * the SQL to SQLite's message.
 */
#include "db/ConexaoEscrita.h"

#include "db/ConexaoLeitura.h"
#include "db/Executor.h"

#include <sqlite3.h>

namespace {
[[noreturn]] void falharConexao(sqlite3 *db, int codigo, const QString &contexto)
{
    const QString erro =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(codigo));
    throw FalhaBanco(erro + contexto, db ? sqlite3_extended_errcode(db) : codigo);
}
} // namespace

ConexaoEscrita::ConexaoEscrita(const QString &caminho, int esperaOcupadoMs)
    : m_db(abrirConexaoPropria(caminho, true, esperaOcupadoMs))
{
    // Same durability as the loop's connection (WAL is a property of the file).
    executar("PRAGMA synchronous = NORMAL");
}

ConexaoEscrita::~ConexaoEscrita()
{
    // With statements still open, close_v2 defers the real close until the last one is finalized.
    sqlite3_close_v2(m_db);
}

void ConexaoEscrita::executar(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        falharConexao(m_db, rc, QStringLiteral(" [") + QString::fromUtf8(sql) + QLatin1Char(']'));
}

ComandoEscrita::ComandoEscrita(ConexaoEscrita &conexao, const QString &sql)
    : m_db(conexao.handle())
    , m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        falhar(rc);
}

ComandoEscrita::~ComandoEscrita()
{
    sqlite3_finalize(m_stmt);
}

void ComandoEscrita::executar(const QVariantList &valores)
{
    // Resetting first also recovers a statement whose previous run failed midway, since SQLite
    // refuses to bind to one still in progress.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (int i = 0; i < valores.size(); ++i) {
        // SQLite numbers parameters from 1, so valores[0] goes to position 1.
        if (const int rc = vincularValor(m_stmt, i + 1, valores[i]); rc != SQLITE_OK)
            falhar(rc);
    }
    const int rc = sqlite3_step(m_stmt);
    // A returned row counts as success, but its content is not read.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        falhar(rc);
    // Ends the run now, so that an idle statement does not keep locks held.
    sqlite3_reset(m_stmt);
}

void ComandoEscrita::falhar(int codigo) const
{
    falharConexao(m_db, codigo, QStringLiteral(" [") + m_sql + QLatin1Char(']'));
}
