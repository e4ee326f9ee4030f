/*
 * Sends the shop's votes and terminals to the central database, one feed at a time, and keeps the
 * state the screen reads. disparar() rereads the settings and starts the worker; aoTerminar(),
 * back on the main thread, merges the result, stores it as parameters and, while active, arms the
 * single-shot timer for the next feed. encerrar() blocks the event loop, so it takes the result
 * itself. m_emCurso admits one feed and m_falhasSeguidas sets the wait after failures. A process
 * that does not feed rebuilds the same state from the stored parameters in
 * atualizarEstadoGravado().
 */
#include "central/AlimentadorCentral.h"

#include "base/fioPrincipal.h"
#include "base/trabalhosProcesso.h"
#include "central/ConexaoCentral.h"
#include "db/ConexaoLeitura.h"
#include "db/FilaEscrita.h"
#include "logs/loggers.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The state a feeding process leaves for a window that does not feed.
ParametroControle<QString> &gravadoSucesso()
{
    return ParametroControle<QString>::obter(u"CentralUltimoSucesso"_s);
}
ParametroControle<QString> &gravadoSemConexao()
{
    return ParametroControle<QString>::obter(u"CentralSemConexaoDesde"_s);
}
ParametroControle<QString> &gravadoFalha()
{
    return ParametroControle<QString>::obter(u"CentralUltimaFalha"_s);
}
ParametroControle<bool> &gravadoFalhaDeConexao()
{
    return ParametroControle<bool>::obter(u"CentralFalhaDeConexao"_s);
}
ParametroControle<qint64> &gravadoCursor()
{
    return ParametroControle<qint64>::obter(u"CentralCursor"_s);
}

// An invalid date becomes no value at all, and atualizarEstadoGravado() reads that back as
// invalid. Both sides must keep the same ISO format with milliseconds.
std::optional<QString> momentoGravado(const QDateTime &quando)
{
    if (!quando.isValid())
        return std::nullopt;
    return quando.toString(Qt::ISODateWithMs);
}

// Compares first, so an outage that repeats the same failure does not write the same parameters
// after every try.
template <typename T> void gravarSeMudou(ParametroControle<T> &parametro, const std::optional<T> &valor)
{
    if (parametro.getParametro() != valor)
        parametro.setParametro(valor);
}

QString hora(const QDateTime &quando)
{
    return quando.toString(u"dd/MM HH:mm"_s);
}

QString contagem(qint64 votos, int terminais)
{
    return u"%1 voto(s) e %2 terminal(is) enviados"_s.arg(votos).arg(terminais);
}

} // namespace

AlimentadorCentral &AlimentadorCentral::instancia()
{
    // The comma expression checks the thread before the first construction only. The object is
    // never deleted, so its timer and pool are not torn down during static destruction.
    static AlimentadorCentral *unico = (AFIRMAR_FIO_PRINCIPAL(), new AlimentadorCentral);
    return *unico;
}

AlimentadorCentral::AlimentadorCentral()
{
    // One feed at a time, in its own thread: the global pool is busy with package ZIPs.
    m_pool.setMaxThreadCount(1);
    registrarPool(&m_pool);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // When nothing could start (settings unreadable or not configured) the timer is armed
        // again, so a later configuration is noticed. With a feed running, aoTerminar() arms it
        // instead.
        if (!disparar() && m_ativo && !m_emCurso)
            agendarProximo();
    });
}

void AlimentadorCentral::iniciar()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (m_ativo)
        return;
    m_ativo = true;
    // Stays true after parar(): encerrar() still owes a last feed to a process that once served.
    m_serviuTerminais = true;
    m_falhasSeguidas = 0;
    if (!disparar() && !m_emCurso)
        agendarProximo();
}

void AlimentadorCentral::parar()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (!m_ativo)
        return;
    // Cleared before the last feed starts, so that aoTerminar() arms no further timer.
    m_ativo = false;
    m_timer.stop();
    if (!m_estado.semConexaoDesde.isValid())
        disparar();
}

void AlimentadorCentral::enviarAgora()
{
    AFIRMAR_FIO_PRINCIPAL();
    // Forgets earlier failures, so if this feed fails too the wait starts again from the base.
    m_falhasSeguidas = 0;
    disparar();
}

void AlimentadorCentral::configuracaoAlterada()
{
    AFIRMAR_FIO_PRINCIPAL();
    m_falhasSeguidas = 0;
    // Starting from a fresh state also drops the cursor, which disparar() would otherwise hand to
    // the next feed as the known position.
    EstadoAlimentacao e;
    try {
        m_configuracao = ConfiguracaoCentral::ler(true);
        e.configurada = m_configuracao.configurada();
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao ler a configuração da central."_s, textoDaFalha(falha));
    }
    e.enviando = m_emCurso;
    // Another database or shop: what was known of the old one no longer holds.
    definirEstado(e);
    // With a feed still running nothing is started here; its end arms the timer and the next feed
    // reads the settings again.
    if (m_ativo && !m_emCurso) {
        m_timer.stop();
        if (!disparar())
            agendarProximo();
    }
}

// True only when a worker was started. False covers a feed already running, unreadable settings
// and a missing configuration, so callers that need a retry check m_emCurso as well.
bool AlimentadorCentral::disparar()
{
    if (m_emCurso)
        return false;
    try {
        m_configuracao = ConfiguracaoCentral::ler(true);
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao ler a configuração da central."_s, textoDaFalha(falha));
        return false;
    }
    if (!m_configuracao.configurada()) {
        // Resets the state only on the change to unconfigured; periodic tries after that emit no
        // signal.
        if (m_estado.configurada) {
            EstadoAlimentacao e;
            definirEstado(e);
        }
        return false;
    }
    PedidoEnvio pedido = pedidoDestaLoja(m_configuracao);
    pedido.cursorConhecido = m_estado.cursor;
    // One canceller for each feed: cancelar() leaves its flag set, and a reused object would stop
    // the next feed at its first statement.
    m_cancelador = std::make_shared<CanceladorCentral>();
    pedido.cancelador = m_cancelador;
    m_emCurso = true;
    EstadoAlimentacao e = m_estado;
    e.configurada = true;
    e.enviando = true;
    definirEstado(e);
    // Tells a late continuation from the current feed. If encerrar() takes the result of feed 7
    // and starts feed 8, the queued continuation of 7 finds m_numeroEnvio at 8 and does nothing.
    const quint64 numero = ++m_numeroEnvio;
    // The worker gets its own copy of the request and touches no member; the continuation runs in
    // this object's thread.
    m_futuro = QtConcurrent::run(&m_pool, [pedido] { return executarEnvio(pedido); });
    m_futuro.then(this, [this, numero](const ResultadoEnvio &resultado) {
        // encerrar() may have taken this result already.
        if (m_emCurso && m_numeroEnvio == numero)
            aoTerminar(resultado);
    });
    return true;
}

void AlimentadorCentral::aoTerminar(const ResultadoEnvio &r)
{
    m_emCurso = false;
    const EstadoAlimentacao antes = m_estado;
    EstadoAlimentacao e = antes;
    e.enviando = false;
    e.configurada = true;
    // A negative cursor means the feed learned none, so the last known position is kept.
    if (r.cursor >= 0)
        e.cursor = r.cursor;
    e.pendentes = r.pendentes;
    if (r.ok()) {
        if (antes.semConexaoDesde.isValid())
            logger().i(u"Central: envio normalizado (falhava desde %1); %2."_s.arg(
                hora(antes.semConexaoDesde), contagem(r.votosEnviados, r.terminaisEnviados)));
        else if (r.votosEnviados > 0 || r.terminaisEnviados > 0 || r.terminaisRemovidos > 0)
            logger().i(u"Central: %1."_s.arg(contagem(r.votosEnviados, r.terminaisEnviados)));
        e.ultimoSucesso = r.fim;
        e.semConexaoDesde = {};
        e.ultimaFalha.clear();
        e.falhaDeConexao = false;
        m_falhasSeguidas = 0;
    } else {
        const FalhaCentral &falha = *r.falha;
        // A cancelled feed counts here too, although it neither opens an outage nor writes a log
        // line.
        ++m_falhasSeguidas;
        e.ultimaFalha = falha.texto();
        e.falhaDeConexao = falha.semConexao();
        // One line per outage, at its start; the tries after it only change the screen.
        if (!antes.semConexaoDesde.isValid() && falha.tipoFalha() != FalhaCentral::Tipo::Cancelada) {
            // Marks the start of any run of failures, refusals included, and later failures leave
            // it alone. Failures at 10:00 and 10:01 keep 10:00, and the success that follows logs
            // that time.
            e.semConexaoDesde = r.fim;
            const QString guardados =
                r.pendentes >= 0 ? u"; %1 voto(s) aguardando na loja"_s.arg(r.pendentes) : QString();
            if (falha.semConexao())
                logger().w(
                    u"Central: sem conexão (%1)%2. Os votos ficam na loja e vão quando ela voltar."_s.arg(
                        falha.texto(), guardados));
            else
                logger().e(u"Central: envio recusado (%1)%2. Nova tentativa em seguida."_s.arg(falha.texto(),
                                                                                               guardados));
        }
    }
    definirEstado(e);
    gravarEstado();
    if (m_ativo)
        agendarProximo();
}

int AlimentadorCentral::intervaloMs() const
{
    if (m_intervaloTesteMs > 0)
        return m_intervaloTesteMs;
    return m_configuracao.intervaloMinutos * 60 * 1000;
}

// Waits the regular interval, or a shorter time after failures. With a base of 30 s and an
// interval of 5 min, failures 1 to 5 wait 30, 60, 120, 240 and 300 s, the last one capped from
// 480. Limiting the shift to 20 keeps the product within 64 bits, and the minimum brings it back
// into int.
void AlimentadorCentral::agendarProximo()
{
    int espera = intervaloMs();
    if (m_falhasSeguidas > 0) {
        const qint64 recuo = qint64(m_esperaBaseMs) << qMin(m_falhasSeguidas - 1, 20);
        espera = int(qMin<qint64>(recuo, espera));
    }
    m_timer.start(espera);
}

void AlimentadorCentral::gravarEstado()
{
    try {
        gravarSeMudou(gravadoSucesso(), momentoGravado(m_estado.ultimoSucesso));
        gravarSeMudou(gravadoSemConexao(), momentoGravado(m_estado.semConexaoDesde));
        gravarSeMudou(gravadoFalha(), m_estado.ultimaFalha.isEmpty()
                                          ? std::nullopt
                                          : std::optional<QString>(m_estado.ultimaFalha));
        gravarSeMudou(gravadoFalhaDeConexao(), std::optional<bool>(m_estado.falhaDeConexao));
        // An unknown cursor is not written, so the stored one survives.
        if (m_estado.cursor >= 0)
            gravarSeMudou(gravadoCursor(), std::optional<qint64>(m_estado.cursor));
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao gravar o estado do envio à central."_s, textoDaFalha(falha));
    }
}

void AlimentadorCentral::atualizarEstadoGravado()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (m_ativo || m_emCurso || m_lendoGravado)
        return;
    EstadoAlimentacao e;
    try {
        // Kept values are dropped only when this process has no database write waiting; a reread
        // could otherwise miss a value still in the queue.
        const bool releitura = FilaEscrita::instancia().pendentes() == 0;
        if (releitura) {
            gravadoSucesso().esquecerValor();
            gravadoSemConexao().esquecerValor();
            gravadoFalha().esquecerValor();
            gravadoFalhaDeConexao().esquecerValor();
            gravadoCursor().esquecerValor();
        }
        m_configuracao = ConfiguracaoCentral::ler(releitura);
        e.configurada = m_configuracao.configurada();
        e.ultimoSucesso =
            QDateTime::fromString(gravadoSucesso().getParametro().value_or(QString()), Qt::ISODateWithMs);
        e.semConexaoDesde =
            QDateTime::fromString(gravadoSemConexao().getParametro().value_or(QString()), Qt::ISODateWithMs);
        e.ultimaFalha = gravadoFalha().getParametro().value_or(QString());
        e.falhaDeConexao = gravadoFalhaDeConexao().getParametro().value_or(false);
        e.cursor = gravadoCursor().getParametro().value_or(-1);
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao ler o estado do envio à central."_s, textoDaFalha(falha));
        return;
    }
    // For an unchanged cursor the previous count stays on screen until the new one arrives;
    // otherwise -1 marks it as unknown.
    e.pendentes = m_estado.cursor == e.cursor ? m_estado.pendentes : -1;
    definirEstado(e);
    if (!e.configurada)
        return;
    m_lendoGravado = true;
    // A failed count comes back as -1 because an exception leaving the worker would skip the
    // continuation, and m_lendoGravado would stay set and block later refreshes.
    QtConcurrent::run(&m_pool, [caminho = ConexaoLeitura::caminhoBanco(), cursor = e.cursor]() -> qint64 {
        try {
            return contarVotosPendentes(caminho, cursor);
        } catch (const std::exception &) {
            return -1;
        }
    }).then(this, [this, cursor = e.cursor](qint64 pendentes) {
        m_lendoGravado = false;
        // A feed may have started or the cursor moved during the count, which would then describe
        // an older state.
        if (m_ativo || m_emCurso || m_estado.cursor != cursor)
            return;
        EstadoAlimentacao atual = m_estado;
        atual.pendentes = pendentes;
        definirEstado(atual);
    });
}

void AlimentadorCentral::encerrar(int limiteMs)
{
    AFIRMAR_FIO_PRINCIPAL();
    // One deadline is shared by the running feed, the flush of writes and the last feed.
    const QDeadlineTimer prazo(limiteMs);
    m_ativo = false;
    m_timer.stop();
    // Sleeps instead of running the event loop, so the queued continuation cannot run meanwhile
    // and aoTerminar() is called directly. After the deadline it cancels and then waits for the
    // worker without a limit.
    auto esperar = [&] {
        while (!m_futuro.isFinished()) {
            if (prazo.hasExpired()) {
                // The statement under way is cancelled on the server; libpq's own time limits end
                // a connection attempt.
                m_cancelador->cancelar();
                m_futuro.waitForFinished();
                break;
            }
            QThread::msleep(5);
        }
        aoTerminar(m_futuro.result());
    };
    if (m_emCurso)
        esperar();
    // Checked after the wait, so a failure of the feed just taken also rules out the last one.
    if (!m_serviuTerminais || m_estado.semConexaoDesde.isValid() || prazo.hasExpired())
        return;
    // The votes this process kept in memory reach the database first, then the central.
    FilaEscrita::instancia().descarregar(int(qMax<qint64>(0, prazo.remainingTime())));
    if (disparar())
        esperar();
}

void AlimentadorCentral::setTemposParaTestes(int esperaBaseMs, int intervaloMs)
{
    m_esperaBaseMs = esperaBaseMs;
    m_intervaloTesteMs = intervaloMs;
}

// The one place that replaces m_estado, so every change reaches the screen; the signal follows the
// assignment and listeners read the new state.
void AlimentadorCentral::definirEstado(const EstadoAlimentacao &estado)
{
    m_estado = estado;
    emit estadoAlterado();
}
