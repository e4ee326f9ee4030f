#pragma once

#include "db/CreateUpdateCommandTable.h"
#include "db/Executor.h"
#include "logs/loggers.h"

#include <memory>
#include <type_traits>

struct sqlite3;

class FfiDb
{
public:
    FfiDb();
    ~FfiDb();

    // Opens the database once per run and runs the database-level upgrade once.
    void initDB();
    QString fixDirectoryPath(const QString &nomeArquivo) const;
    int getVersionTable(const QString &tabela);
    void setVersionTable(const QString &tabela, int versao = 1);
    Executor &getDB();

    bool aberto() const { return m_aberto; }
    // How long a statement waits on a lock held by another connection before failing as busy.
    void setTempoEsperaOcupado(int ms);
    static constexpr int kTempoEsperaPadraoMs = 10000;
    sqlite3 *handle() const { return m_db; }

    // Folder under the current directory that holds the database file.
    static QString pastaBanco();
    static QString nomeArquivo();

    // Closes the database and forgets both flags, so a test can start a new run.
    void fecharParaTestes();

    const QString tabelaVersao = QStringLiteral("tableparameter");
    const QString colunaChave = QStringLiteral("nome");
    const QString colunaVersao = QStringLiteral("versao");
    const int versaoSchema = 1;

private:
    void _updadeTable();

    bool m_aberto = false;
    bool m_atualizado = false;
    int m_tempoEsperaMs = kTempoEsperaPadraoMs;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Executor> m_executor;
};

class DbCore
{
public:
    static DbCore &instance();

    void initDB();
    Executor &getDB();
    Executor &getDBOrTransaction(Executor *transacao);
    void registerTable(const QList<CreateUpdateCommandTable> &comandos);
    // Waiting (command lines, tests, start-up) or not at all (a loop that serves others); see
    // FilaEscrita.
    void setEsperaOcupado(bool esperar)
    {
        m_ffiDb.setTempoEsperaOcupado(esperar ? FfiDb::kTempoEsperaPadraoMs : 0);
    }
    void setTempoEsperaOcupado(int ms) { m_ffiDb.setTempoEsperaOcupado(ms); }

    // Runs the action inside one SQLite transaction (BEGIN IMMEDIATE); commits when it
    // returns, rolls back and rethrows when it throws.
    template <typename Acao> auto transaction(Acao &&acao) -> std::invoke_result_t<Acao, Transacao &>
    {
        using Resultado = std::invoke_result_t<Acao, Transacao &>;
        _isInTransaction();
        Executor &db = getDB();
        db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        Transacao transacao(rawDb());
        m_transacoes.append(&transacao);
        loggerBanco().d(QStringLiteral("Abrindo Transaction"));
        try {
            if constexpr (std::is_void_v<Resultado>) {
                acao(transacao);
                fecharTransacao();
                db.execute(QStringLiteral("COMMIT"));
            } else {
                Resultado resultado = acao(transacao);
                fecharTransacao();
                db.execute(QStringLiteral("COMMIT"));
                return resultado;
            }
        } catch (...) {
            if (m_transacoes.contains(&transacao))
                fecharTransacao();
            rollback();
            throw;
        }
    }

    int transacoesAbertas() const { return int(m_transacoes.size()); }
    // True when another connection (another process) committed since the previous call: cached
    // copies of stored data may be stale. A cheap read that never waits on a lock.
    bool alteradoPorOutraConexao();
    FfiDb &ffiDb() { return m_ffiDb; }

private:
    DbCore() = default;
    void _isInTransaction();
    void fecharTransacao();
    void rollback();
    sqlite3 *rawDb();

    FfiDb m_ffiDb;
    QList<Transacao *> m_transacoes;
    qint64 m_versaoDados = -1;
};
