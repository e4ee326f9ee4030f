/*
 * Opens the program's SQLite connection, prepares the table that records versions, and runs the
 * table upgrades that are still due. initDB has to come first, since getDB throws until the
 * connection is open. DbCore sits over FfiDb as the main-thread entry point: registerTable
 * compares declared versions with stored ones, and transactions share the same connection as plain
 * statements. The list of open transactions serves for bookkeeping and log messages, while SQLite
 * itself holds the real transaction state.
 */
#include "db/DbCore.h"

#include "base/fioPrincipal.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

FfiDb::FfiDb() = default;

FfiDb::~FfiDb()
{
    // The process-wide instance is never closed; only tests reach this.
    if (m_db)
        sqlite3_close_v2(m_db);
}

QString FfiDb::pastaBanco()
{
    return QStringLiteral("./database");
}

QString FfiDb::nomeArquivo()
{
    return QStringLiteral("dbLumivox.db");
}

// An absolute name is kept as it is; "dbLumivox.db" becomes "./database/dbLumivox.db", relative to
// the current directory.
QString FfiDb::fixDirectoryPath(const QString &nome) const
{
    loggerBanco().d(QStringLiteral("fixDirectoryPath ") + pastaBanco());
    const QString caminho = QDir::isRelativePath(nome) ? pastaBanco() + QLatin1Char('/') + nome : nome;
    loggerBanco().d(QStringLiteral("Pasta do Banco de dados ") + caminho + QLatin1Char(';'));
    return caminho;
}

// Two flags guard the two stages separately: if the upgrade throws after a good open, the next
// call repeats only the upgrade.
void FfiDb::initDB()
{
    if (!m_aberto) {
        loggerBanco().d(QStringLiteral("Iniciando carregamento do banco."));
        const QString caminho = fixDirectoryPath(nomeArquivo());
        // SQLite can create the file but not a missing folder, so the folder has to exist before
        // the open.
        if (!QDir().mkpath(QFileInfo(caminho).absolutePath()))
            throw FalhaBanco(QStringLiteral("Não foi possível criar a pasta do banco de dados ") +
                             QFileInfo(caminho).absolutePath());
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(caminho.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // Without a handle the text comes from the result code, and closing null does nothing.
        if (rc != SQLITE_OK) {
            const QString erro =
                db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close_v2(db);
            throw FalhaBanco(QStringLiteral("Não foi possível abrir o banco de dados ") + caminho +
                             QStringLiteral(": ") + erro);
        }
        sqlite3_busy_timeout(db, m_tempoEsperaMs);
        m_db = db;
        m_executor = std::make_unique<Executor>(m_db);
        try {
            // Fails on a file that is not a database at all.
            m_executor->rawQuery(QStringLiteral("PRAGMA schema_version"));
            // WAL keeps readers and the writer of another process out of each other's way;
            // NORMAL still commits every vote before its answer, without an fsync per commit.
            m_executor->rawQuery(QStringLiteral("PRAGMA journal_mode = WAL"));
            m_executor->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
        } catch (...) {
            // Clears the half-open state, so a later initDB starts again from the open.
            fecharParaTestes();
            throw;
        }
        loggerBanco().d(QStringLiteral("Banco de dados aberto."));
        m_aberto = true;
    }
    if (!m_atualizado) {
        _updadeTable();
        loggerBanco().d(QStringLiteral("_updadeTable."));
        m_atualizado = true;
    }
}

void FfiDb::_updadeTable()
{
    Executor &db = getDB();
    // A new file reports 0, which leads to the version table being created; once versaoSchema (1)
    // is stored, later starts skip both the creation and the write.
    const int versao = db.rawQuery(QStringLiteral("PRAGMA user_version"))
                           .value(0)
                           .value(QStringLiteral("user_version"))
                           .toInt();
    loggerBanco().d(QStringLiteral("Versão atual do banco de dados (%1)").arg(versao));
    if (versao == 0) {
        try {
            db.execute(QStringLiteral("CREATE TABLE ") + tabelaVersao + QStringLiteral(" (") + colunaChave +
                       QStringLiteral(" TEXT PRIMARY KEY, ") + colunaVersao + QStringLiteral(" int)"));
        } catch (const FalhaBanco &) {
            loggerBanco().d(QStringLiteral("falha ao executar Atualização do banco."));
        }
    }
    // Written only when it changes: a write at every start would wait on another process's lock.
    if (versao != versaoSchema)
        db.execute(QStringLiteral("PRAGMA user_version = %1").arg(versaoSchema));
}

// The value is kept even with no connection yet, because initDB applies it on opening. With 0, a
// locked statement fails at once.
void FfiDb::setTempoEsperaOcupado(int ms)
{
    m_tempoEsperaMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

Executor &FfiDb::getDB()
{
    if (!m_aberto)
        throw FalhaBanco(QStringLiteral("Banco de dados não esta aberto."));
    return *m_executor;
}

// Answers -1 for a table with no row, which is below the default version 1, so the first command
// of a new table counts as due.
int FfiDb::getVersionTable(const QString &tabela)
{
    const auto linhas = getDB().query(tabelaVersao, {}, colunaChave + QStringLiteral(" = ?"), {tabela});
    if (linhas.isEmpty())
        return -1;
    return linhas.first().value(colunaVersao).toInt();
}

// Keeps one row per table name: the lookup decides between inserting it and updating it.
void FfiDb::setVersionTable(const QString &tabela, int versao)
{
    Executor &db = getDB();
    const auto linhas = db.query(tabelaVersao, {}, colunaChave + QStringLiteral(" = ?"), {tabela});
    // The statement's own version: a table brought to version 2 must not run it at every start.
    const ValoresColunas valores{{colunaChave, tabela}, {colunaVersao, versao}};
    if (linhas.isEmpty())
        db.insert(tabelaVersao, valores);
    else
        db.update(tabelaVersao, valores, colunaChave + QStringLiteral(" = ?"), {tabela});
}

void FfiDb::fecharParaTestes()
{
    // The executor holds the raw connection pointer, so it goes before the connection is closed.
    m_executor.reset();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_aberto = false;
    m_atualizado = false;
}

void CreateUpdateCommandTable::execute(FfiDb &db) const
{
    loggerBanco().d(tabela + QStringLiteral(" executar update"));
    try {
        db.getDB().execute(sql);
    } catch (const FalhaBanco &) {
        loggerBanco().d(QStringLiteral("falha ao executar Atualização do banco."));
    }
    loggerBanco().d(tabela + QStringLiteral(" terminado update"));
    loggerBanco().d(tabela + QStringLiteral(" executar salvar versão tabela"));
    try {
        db.setVersionTable(tabela, versao);
    } catch (const FalhaBanco &) {
        loggerBanco().d(QStringLiteral("falha ao atualizar versão na tabela."));
    }
    loggerBanco().d(tabela + QStringLiteral(" executado salvar versão tabela"));
}

DbCore &DbCore::instance()
{
    // The comma expression checks the thread once, before the object is built. The object is never
    // deleted, so it stays usable while other statics are destroyed at exit.
    static DbCore *core = (AFIRMAR_FIO_PRINCIPAL(), new DbCore);
    return *core;
}

void DbCore::initDB()
{
    AFIRMAR_FIO_PRINCIPAL();
    m_ffiDb.initDB();
}

Executor &DbCore::getDB()
{
    AFIRMAR_FIO_PRINCIPAL();
    return m_ffiDb.getDB();
}

// With null the shared connection is used. Since an open transaction lives on that same
// connection, the statement still becomes part of it and is undone by its rollback.
Executor &DbCore::getDBOrTransaction(Executor *transacao)
{
    if (transacao)
        return *transacao;
    _isInTransaction();
    return getDB();
}

void DbCore::registerTable(const QList<CreateUpdateCommandTable> &comandos)
{
    AFIRMAR_FIO_PRINCIPAL();
    // The stored version is read again before each command, so list order matters: with 1 stored,
    // commands 2 and 3 both run in that order, but with 3 listed first, 2 would be skipped once 3
    // is recorded.
    for (const auto &comando : comandos) {
        if (comando.versao > m_ffiDb.getVersionTable(comando.tabela))
            comando.execute(m_ffiDb);
    }
}

// SQLite changes data_version only for commits made by other connections, so this program's own
// writes don't count. The first call just records a baseline: readings of 5, 5 and 6 answer false,
// false and true.
bool DbCore::alteradoPorOutraConexao()
{
    try {
        const qint64 versao = getDB()
                                  .rawQuery(QStringLiteral("PRAGMA data_version"))
                                  .value(0)
                                  .value(QStringLiteral("data_version"))
                                  .toLongLong();
        const bool alterado = m_versaoDados >= 0 && versao != m_versaoDados;
        m_versaoDados = versao;
        return alterado;
    } catch (const FalhaBanco &) {
        // The previous reading is kept, so a change missed here is reported by the next call that
        // succeeds.
        return false;
    }
}

// Only logs; the statement goes ahead.
void DbCore::_isInTransaction()
{
    if (!m_transacoes.isEmpty())
        loggerBanco().d(QStringLiteral("Rodando comando junto com uma Transaction aberta [] "));
}

// Drops the newest entry from the list and sends nothing to SQLite; transaction issues the COMMIT
// or ROLLBACK itself.
void DbCore::fecharTransacao()
{
    loggerBanco().d(QStringLiteral("Fechando Transaction"));
    m_transacoes.removeLast();
}

void DbCore::rollback()
{
    try {
        // A failure here is swallowed so that transaction can rethrow the error that caused the
        // rollback.
        getDB().execute(QStringLiteral("ROLLBACK"));
    } catch (const FalhaBanco &) {
        // SQLite may already have rolled back on its own (for example after SQLITE_FULL).
    }
}

sqlite3 *DbCore::rawDb()
{
    // Called for its exception when the database is not open, so that callers never receive a null
    // handle.
    m_ffiDb.getDB();
    return m_ffiDb.handle();
}
