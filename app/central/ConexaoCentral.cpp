/*
 * Wraps one libpq connection to the central PostgreSQL database: connecting, statements with
 * parameters, COPY input and interruption from another thread. ParametrosPg holds the values as
 * text until the call, and ResultadoPg owns the answer and clears it. Failed statements end in
 * falhar(), which frees the result and throws a FalhaCentral whose type separates outage,
 * cancellation and refusal. CanceladorCentral is shared with the interrupting thread: its flag
 * stops the next statement, its handle the one under way.
 */
#include "central/ConexaoCentral.h"

#include "central/ConfiguracaoCentral.h"
#include "central/FalhaCentral.h"
#include "logs/loggers.h"

#include <QMutexLocker>
#include <QVarLengthArray>

#include <libpq-fe.h>
#include <poll.h>

using namespace Qt::StringLiterals;

namespace {

// libpq's messages end in a newline and continue on tab-indented lines; the log and the
// screen want one line.
QString umaLinha(const char *texto)
{
    return QString::fromUtf8(texto).simplified();
}

QString campo(const PGresult *r, int codigo)
{
    const char *v = r ? PQresultErrorField(r, codigo) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

// Sent data that TCP cannot get acknowledged for this long ends the connection (ms).
constexpr const char *kTempoSemConfirmacaoTcp = "60000";
// Blocks of 1 MiB keep each length within the int that PQputCopyData takes.
constexpr qsizetype kBlocoCopia = 1 << 20;

} // namespace

ParametrosPg &ParametrosPg::operator<<(const QString &texto)
{
    m_valores << texto.toUtf8();
    return *this;
}

// No value is sent as SQL NULL, which the server keeps distinct from an empty text.
ParametrosPg &ParametrosPg::operator<<(const std::optional<QString> &texto)
{
    if (texto)
        return *this << *texto;
    m_valores << std::nullopt;
    return *this;
}

// Numbers travel as decimal text; no parameter types are declared, so the server infers them from
// the statement.
ParametrosPg &ParametrosPg::operator<<(qint64 numero)
{
    m_valores << QByteArray::number(numero);
    return *this;
}

ParametrosPg &ParametrosPg::operator<<(std::nullopt_t)
{
    m_valores << std::nullopt;
    return *this;
}

ResultadoPg::ResultadoPg(pg_result *resultado)
    : m_resultado(resultado)
{
}

ResultadoPg::~ResultadoPg()
{
    PQclear(m_resultado);
}

// The source is left null, so only one of the two objects clears the result; PQclear accepts null.
ResultadoPg::ResultadoPg(ResultadoPg &&outro) noexcept
    : m_resultado(std::exchange(outro.m_resultado, nullptr))
{
}

ResultadoPg &ResultadoPg::operator=(ResultadoPg &&outro) noexcept
{
    if (this != &outro) {
        PQclear(m_resultado);
        m_resultado = std::exchange(outro.m_resultado, nullptr);
    }
    return *this;
}

int ResultadoPg::linhas() const
{
    return m_resultado ? PQntuples(m_resultado) : 0;
}

bool ResultadoPg::nulo(int linha, int coluna) const
{
    return PQgetisnull(m_resultado, linha, coluna) != 0;
}

// SQL NULL reads as an empty text here and as 0 in inteiro(); only nulo() tells the difference.
QString ResultadoPg::texto(int linha, int coluna) const
{
    return QString::fromUtf8(PQgetvalue(m_resultado, linha, coluna), PQgetlength(m_resultado, linha, coluna));
}

qint64 ResultadoPg::inteiro(int linha, int coluna) const
{
    return QByteArray(PQgetvalue(m_resultado, linha, coluna)).toLongLong();
}

// Commands that count no rows give an empty text, which converts to 0.
qint64 ResultadoPg::afetadas() const
{
    return m_resultado ? QByteArray(PQcmdTuples(m_resultado)).toLongLong() : 0;
}

CanceladorCentral::~CanceladorCentral()
{
    PQfreeCancel(m_cancel);
}

void CanceladorCentral::cancelar()
{
    // Set before the lock and even without a handle: a request made while still connecting, or
    // between two statements, is then seen by verificarCancelamento().
    m_pedido = true;
    // Held during PQcancel so that definir() cannot free the handle in use.
    QMutexLocker trava(&m_mutex);
    if (m_cancel) {
        char erro[256];
        PQcancel(m_cancel, erro, sizeof erro);
    }
}

// Takes ownership of the new handle and frees the old one; null withdraws it.
void CanceladorCentral::definir(pg_cancel *cancel)
{
    QMutexLocker trava(&m_mutex);
    PQfreeCancel(m_cancel);
    m_cancel = cancel;
}

ConexaoCentral::ConexaoCentral(const QString &conexao, const QString &aplicacao,
                               std::shared_ptr<CanceladorCentral> cancelador)
    : m_cancelador(std::move(cancelador))
{
    if (const QString problema = problemaConexao(conexao); !problema.isEmpty())
        throw FalhaCentral(FalhaCentral::Tipo::Configuracao, problema);
    const QByteArray textoConexao = conexao.trimmed().toUtf8();
    const QByteArray nomeAplicacao = aplicacao.left(63).toUtf8();
    // Keywords before dbname are defaults the string may override; those after it are not.
    const char *chaves[] = {
        "connect_timeout",  "application_name", "keepalives", "keepalives_idle", "keepalives_interval",
        "keepalives_count", "tcp_user_timeout", "dbname",     "client_encoding", nullptr};
    const char *valores[] = {"10",
                             nomeAplicacao.constData(),
                             "1",
                             "30",
                             "10",
                             "3",
                             kTempoSemConfirmacaoTcp,
                             textoConexao.constData(),
                             "UTF8",
                             nullptr};
    // Keys and values pair by position up to the null key. The final 1 lets dbname carry a whole
    // connection string instead of just a name.
    m_conn = PQconnectdbParams(chaves, valores, 1);
    if (!m_conn)
        throw FalhaCentral(FalhaCentral::Tipo::SemConexao, u"Sem memória para conectar à central."_s);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish. The destructor
        // does not run when a constructor throws, hence the release by hand.
        const QString motivo = umaLinha(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw FalhaCentral(FalhaCentral::Tipo::SemConexao, u"Sem conexão com a central: "_s + motivo);
    }
    // The server's notices ("already exists, skipping") are not for the operator's terminal.
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *aviso) { logger().d(u"Central: "_s + umaLinha(aviso)); }, nullptr);
    if (m_cancelador)
        m_cancelador->definir(PQgetCancel(m_conn));
}

ConexaoCentral::~ConexaoCentral()
{
    // Withdrawn before the connection closes, so a late cancelar() only sets its flag.
    if (m_cancelador)
        m_cancelador->definir(nullptr);
    PQfinish(m_conn);
}

ResultadoPg ConexaoCentral::executar(const char *sql, const ParametrosPg &parametros)
{
    verificarCancelamento();
    const auto &lista = parametros.valores();
    // Borrowed pointers into the byte arrays of parametros, which must live until the call
    // returns; a null pointer sends SQL NULL.
    QVarLengthArray<const char *, 32> valores;
    for (const auto &v : lista)
        valores.append(v ? v->constData() : nullptr);
    PGresult *r =
        PQexecParams(m_conn, sql, int(valores.size()), nullptr, valores.data(), nullptr, nullptr, 0);
    // Without a result object the status counts as fatal, and falhar() then takes its message from
    // the connection.
    const ExecStatusType estado = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (estado != PGRES_COMMAND_OK && estado != PGRES_TUPLES_OK)
        falhar(r);
    return ResultadoPg(r);
}

// Sends without blocking so that parar can interrupt the wait. Besides that flag, a request on the
// shared canceller is checked before the statement is sent.
ResultadoPg ConexaoCentral::executar(const char *sql, const ParametrosPg &parametros,
                                     const std::atomic_bool &parar)
{
    verificarCancelamento();
    const auto &lista = parametros.valores();
    QVarLengthArray<const char *, 32> valores;
    for (const auto &v : lista)
        valores.append(v ? v->constData() : nullptr);
    if (!PQsendQueryParams(m_conn, sql, int(valores.size()), nullptr, valores.data(), nullptr, nullptr, 0))
        falhar(nullptr);
    bool cancelado = false;
    while (PQisBusy(m_conn)) {
        // The cancel request goes out once, and the loop continues until the server answers,
        // because the connection takes no new command before its results are read.
        if (!cancelado && parar.load()) {
            cancelado = true;
            if (PGcancel *cancel = PQgetCancel(m_conn)) {
                char erro[256];
                PQcancel(cancel, erro, sizeof erro);
                PQfreeCancel(cancel);
            }
        }
        // A tenth of a second between looks at the flag; the server's answer wakes it at once.
        pollfd espera{PQsocket(m_conn), POLLIN, 0};
        poll(&espera, 1, 100);
        if (!PQconsumeInput(m_conn))
            falhar(nullptr);
    }
    PGresult *r = nullptr;
    // Results must be read until null before the next command; the first is kept and the others
    // are freed.
    while (PGresult *proximo = PQgetResult(m_conn)) {
        if (!r)
            r = proximo;
        else
            PQclear(proximo);
    }
    // Once interruption was requested the answer is discarded, even if the statement finished
    // before the request took effect.
    if (cancelado) {
        PQclear(r);
        throw FalhaCentral(FalhaCentral::Tipo::Cancelada, u"Consulta à central interrompida."_s);
    }
    const ExecStatusType estado = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (estado != PGRES_COMMAND_OK && estado != PGRES_TUPLES_OK)
        falhar(r);
    return ResultadoPg(r);
}

void ConexaoCentral::copiar(const char *sqlCopy, const QByteArray &dados)
{
    verificarCancelamento();
    PGresult *r = PQexec(m_conn, sqlCopy);
    // Anything but the COPY IN state means the server is not ready for data; falhar() frees the
    // result and throws.
    if (!r || PQresultStatus(r) != PGRES_COPY_IN)
        falhar(r);
    PQclear(r);
    bool enviado = true;
    // Stops at the first block that fails. 2.5 MiB go out as 1, 1 and 0.5 MiB; empty data sends no
    // block and the copy just ends.
    for (qsizetype inicio = 0; inicio < dados.size() && enviado; inicio += kBlocoCopia)
        enviado = PQputCopyData(m_conn, dados.constData() + inicio,
                                int(qMin(kBlocoCopia, dados.size() - inicio))) == 1;
    // When a block could not be sent the copy is ended with an error so the server drops it.
    PQputCopyEnd(m_conn, enviado ? nullptr : "envio interrompido");
    PGresult *ultimo = nullptr;
    bool falhou = false;
    // Reads all results so the connection is usable again, keeping the first failed one for its
    // message.
    while (PGresult *proximo = PQgetResult(m_conn)) {
        if (PQresultStatus(proximo) != PGRES_COMMAND_OK && !falhou) {
            falhou = true;
            PQclear(ultimo);
            ultimo = proximo;
            continue;
        }
        PQclear(proximo);
    }
    // If sending failed but no error result came back, ultimo is null and the connection's own
    // message is used.
    if (falhou || !enviado)
        falhar(ultimo);
}

QString ConexaoCentral::versaoServidor() const
{
    const char *v = PQparameterStatus(m_conn, "server_version");
    return v ? QString::fromUtf8(v) : QString::number(PQserverVersion(m_conn));
}

void ConexaoCentral::verificarCancelamento() const
{
    if (m_cancelador && m_cancelador->pedido())
        throw FalhaCentral(FalhaCentral::Tipo::Cancelada, u"Envio à central interrompido."_s);
}

// Takes ownership of the result, which may be null, and never returns: callers rely on the throw
// and must not clear it again. The fields are copied before PQclear because they point into the
// result.
void ConexaoCentral::falhar(pg_result *resultado) const
{
    const QString sqlstate = campo(resultado, PG_DIAG_SQLSTATE);
    QString mensagem = campo(resultado, PG_DIAG_MESSAGE_PRIMARY);
    const QString detalhe = campo(resultado, PG_DIAG_MESSAGE_DETAIL);
    const QString dica = campo(resultado, PG_DIAG_MESSAGE_HINT);
    // Falls back from the primary field to the full message, then to that of the connection.
    if (mensagem.isEmpty())
        mensagem = umaLinha(resultado ? PQresultErrorMessage(resultado) : PQerrorMessage(m_conn));
    if (mensagem.isEmpty())
        mensagem = umaLinha(PQerrorMessage(m_conn));
    PQclear(resultado);
    // Lost connections, shut-down servers and servers not accepting connections are outages.
    const bool semConexao = PQstatus(m_conn) == CONNECTION_BAD || sqlstate.startsWith("08"_L1) ||
                            sqlstate == "57P01"_L1 || sqlstate == "57P02"_L1 || sqlstate == "57P03"_L1;
    if (semConexao)
        throw FalhaCentral(FalhaCentral::Tipo::SemConexao, u"Sem conexão com a central: "_s + mensagem,
                           sqlstate, detalhe, dica);
    // The server also reports 57014 for its own statement timeout, so it counts as a cancellation
    // only when one was requested here; otherwise it is a refusal.
    if (sqlstate == "57014"_L1 && m_cancelador && m_cancelador->pedido())
        throw FalhaCentral(FalhaCentral::Tipo::Cancelada, u"Envio à central interrompido."_s, sqlstate);
    throw FalhaCentral(FalhaCentral::Tipo::Servidor, u"A central recusou a operação: "_s + mensagem, sqlstate,
                       detalhe, dica);
}

// Skips verificarCancelamento(), so a cancelled feed can still roll back. On a broken connection
// there is nothing to send, as the server drops the open transaction itself. The outcome is
// ignored, which lets it run while another failure is being handled.
void ConexaoCentral::desfazer() noexcept
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        return;
    PQclear(PQexec(m_conn, "ROLLBACK"));
}
