/*
 * Opens private connections to the database file and runs read queries on them.
 * abrirConexaoPropria serves both readers and ConexaoEscrita, differing by access mode and wait
 * time. A query is prepared on construction, takes its texts by position, and is then stepped
 * until passo answers false.
 */
#include "db/ConexaoLeitura.h"

#include "db/DbCore.h"

#include <QDir>

#include <sqlite3.h>

namespace {
// A reader only waits for a writer that is checkpointing or recovering the WAL; a report can
// afford to wait, unlike the event loop.
constexpr int kBusyTimeoutMs = 10000;
} // namespace

QString ConexaoLeitura::caminhoBanco()
{
    return QDir(FfiDb::pastaBanco()).absoluteFilePath(FfiDb::nomeArquivo());
}

sqlite3 *abrirConexaoPropria(const QString &caminho, bool escrita, int esperaOcupadoMs)
{
    // No SQLITE_OPEN_CREATE: a missing file is a failure, not a new empty database.
    sqlite3 *db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    const int rc = sqlite3_open_v2(
        QFile::encodeName(caminho).constData(), &db,
        (escrita ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message must be read
        // before the close, and the close is needed to release it.
        const QString erro =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw FalhaBanco(QStringLiteral("Não foi possível abrir o banco de dados ") + caminho +
                             QStringLiteral(": ") + erro,
                         rc);
    }
    sqlite3_busy_timeout(db, esperaOcupadoMs);
    return db;
}

ConexaoLeitura::ConexaoLeitura(const QString &caminho)
    : m_db(abrirConexaoPropria(caminho, false, kBusyTimeoutMs))
{
}

ConexaoLeitura::~ConexaoLeitura()
{
    sqlite3_close_v2(m_db);
}

ConsultaLeitura::ConsultaLeitura(ConexaoLeitura &conexao, const char *sql)
    : m_db(conexao.handle())
    , m_sql(sql)
{
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        falhar();
}

ConsultaLeitura::~ConsultaLeitura()
{
    sqlite3_finalize(m_stmt);
}

void ConsultaLeitura::bindTexto(int posicao, const QString &texto)
{
    const QByteArray utf8 = texto.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone when this method returns.
    // Positions start at 1.
    if (sqlite3_bind_text64(m_stmt, posicao, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        falhar();
}

bool ConsultaLeitura::passo()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // The end of the rows is a normal answer; any other code, including a wait that ran out,
    // throws.
    if (rc == SQLITE_DONE)
        return false;
    falhar();
}

void ConsultaLeitura::falhar() const
{
    // The message is the connection's latest error, so this must run before another call on the
    // same connection.
    throw FalhaBanco(QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" [") +
                     QString::fromUtf8(m_sql) + QLatin1Char(']'));
}
