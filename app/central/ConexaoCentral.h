#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

struct pg_conn;
struct pg_result;
struct pg_cancel;

// Values of one statement, sent as text and always bound ($1, $2…), never written into the SQL.
class ParametrosPg
{
public:
    ParametrosPg &operator<<(const QString &texto);
    ParametrosPg &operator<<(const std::optional<QString> &texto);
    ParametrosPg &operator<<(qint64 numero);
    ParametrosPg &operator<<(std::nullopt_t);

    const QList<std::optional<QByteArray>> &valores() const { return m_valores; }

private:
    QList<std::optional<QByteArray>> m_valores;
};

// The answer of one statement (owns the libpq result).
class ResultadoPg
{
public:
    explicit ResultadoPg(pg_result *resultado = nullptr);
    ~ResultadoPg();
    ResultadoPg(ResultadoPg &&outro) noexcept;
    ResultadoPg &operator=(ResultadoPg &&outro) noexcept;
    ResultadoPg(const ResultadoPg &) = delete;
    ResultadoPg &operator=(const ResultadoPg &) = delete;

    int linhas() const;
    bool nulo(int linha, int coluna) const;
    QString texto(int linha, int coluna) const;
    qint64 inteiro(int linha, int coluna) const;
    // Rows a command changed (INSERT, UPDATE, DELETE).
    qint64 afetadas() const;

private:
    pg_result *m_resultado;
};

// Lets another thread stop what a connection is doing: a running statement is cancelled on the
// server, and the feed stops at its next step.
class CanceladorCentral
{
public:
    ~CanceladorCentral();
    void cancelar();
    bool pedido() const { return m_pedido.load(); }

private:
    friend class ConexaoCentral;
    void definir(pg_cancel *cancel);

    std::atomic<bool> m_pedido{false};
    QMutex m_mutex;
    pg_cancel *m_cancel = nullptr;
};

// One libpq connection to the central database, opened, used and closed on one thread (a
// worker: every call blocks). Every failure is a FalhaCentral with what PostgreSQL said.
class ConexaoCentral
{
public:
    // Refuses a connection string with a password before trying. Unless the string says
    // otherwise: 10 s to connect, TCP keepalives, and 60 s without an acknowledgement of sent
    // data ends the connection, so a vanished server ends the attempt instead of hanging it.
    // Work that may wait on the server's locks goes in transacao().
    explicit ConexaoCentral(const QString &conexao, const QString &aplicacao = QStringLiteral("Lumivox"),
                            std::shared_ptr<CanceladorCentral> cancelador = {});
    ~ConexaoCentral();
    ConexaoCentral(const ConexaoCentral &) = delete;
    ConexaoCentral &operator=(const ConexaoCentral &) = delete;

    ResultadoPg executar(const char *sql, const ParametrosPg &parametros = {});
    // The same, watching `parar` while the server works: once it is set the statement is
    // cancelled on the server and this throws a FalhaCentral of type Cancelada (a report the
    // screen no longer wants must not run to its end).
    ResultadoPg executar(const char *sql, const ParametrosPg &parametros, const std::atomic_bool &parar);
    // COPY … FROM STDIN with the rows already in COPY's text form.
    void copiar(const char *sqlCopy, const QByteArray &dados);
    // "15.20 (Debian 15.20-0+deb12u1)".
    QString versaoServidor() const;
    // Throws when the owner asked to stop.
    void verificarCancelamento() const;

    // Runs acao between BEGIN and COMMIT, its statements limited to 120 s each; a failure rolls
    // back (when the connection still lives) and passes on. Nothing is set for the session, so a
    // pooler that hands sessions between clients changes nothing.
    template <typename Acao> void transacao(Acao &&acao)
    {
        executar("BEGIN");
        executar("SET LOCAL statement_timeout = '120s'");
        try {
            acao();
            executar("COMMIT");
        } catch (...) {
            desfazer();
            throw;
        }
    }

private:
    [[noreturn]] void falhar(pg_result *resultado) const;
    void desfazer() noexcept;

    pg_conn *m_conn = nullptr;
    std::shared_ptr<CanceladorCentral> m_cancelador;
};
