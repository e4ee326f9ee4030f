/*
 * Runs the data update without an operator, when the data folder changes or at a set time of day.
 * A repeating timer calls reconsiderar(), which reads the settings again, holds the folder's lock
 * and keeps the watcher and the daily timer in line with them. Folder changes, the daily time and
 * the start-up check all enter through pedirExecucao() and gather in m_gatilhos. tentarExecutar()
 * turns them into one run once campaigns are saved and CoordenadorOperacoes grants the
 * reservation; executar() then does the work as a coroutine, and m_executando keeps a second run
 * from starting meanwhile.
 */
#include "automatico/AtualizacaoAutomatica.h"

#include "automatico/VigiaPastaDados.h"
#include "base/Excecao.h"
#include "base/fioPrincipal.h"
#include "base/trabalhosProcesso.h"
#include "controller/ListaCampanhasController.h"
#include "logs/loggers.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/download/atualizacaoDados.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDateTime>
#include <QFile>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Uses the largest unit that divides the time evenly: 120000 gives "2 minutos", 90000 gives "90 s"
// and 1500 gives "1500 ms".
QString textoTempo(int ms)
{
    if (ms % 60000 == 0)
        return ms == 60000 ? u"1 minuto"_s : u"%1 minutos"_s.arg(ms / 60000);
    if (ms % 1000 == 0)
        return u"%1 s"_s.arg(ms / 1000);
    return u"%1 ms"_s.arg(ms);
}

} // namespace

AtualizacaoAutomatica &AtualizacaoAutomatica::instancia()
{
    static AtualizacaoAutomatica *unica = (AFIRMAR_FIO_PRINCIPAL(), new AtualizacaoAutomatica);
    return *unica;
}

// Only wires the timers and signals; nothing is watched until iniciar().
AtualizacaoAutomatica::AtualizacaoAutomatica()
    : m_tempos(temposPadrao())
{
    m_releitura.setInterval(m_tempos.releituraMs);
    connect(&m_releitura, &QTimer::timeout, this, &AtualizacaoAutomatica::reconsiderar);
    m_novaTentativa.setSingleShot(true);
    m_novaTentativa.setInterval(m_tempos.novaTentativaMs);
    connect(&m_novaTentativa, &QTimer::timeout, this, &AtualizacaoAutomatica::tentarExecutar);
    m_horario.setSingleShot(true);
    // A coarse timer may fire up to 5% early; reconsiderar() would then find the time still ahead
    // and arm it again for the same day.
    m_horario.setTimerType(Qt::PreciseTimer);
    connect(&m_horario, &QTimer::timeout, this, [this] {
        // The armed time is taken and cleared before anything else, and reconsiderar() then arms
        // the next day's.
        const std::optional<QTime> horario = m_horarioArmado;
        m_horarioArmado.reset();
        if (horario)
            pedirExecucao(u"horário "_s + horario->toString(u"HH:mm"_s));
        reconsiderar();
    });
    // Unsaved campaign changes hold a run back until they are saved or discarded.
    connect(&listaCampanhasController(), &ListaCampanhasController::isAllSavedChanged, this,
            [this](bool salvo) {
                if (salvo)
                    tentarExecutar();
            });
}

TemposAtualizacaoAutomatica AtualizacaoAutomatica::temposPadrao()
{
    TemposAtualizacaoAutomatica t;
    bool ok = false;
    // Only a whole number above zero replaces the default wait; an unset, malformed or negative
    // value leaves it as it is.
    const int espera = qEnvironmentVariableIntValue("LUMIVOX_ESPERA_AUTOMATICA_MS", &ok);
    if (ok && espera > 0)
        t.esperaMs = espera;
    return t;
}

// The two timers change at once, but esperaMs and sondagemMs are handed to VigiaPastaDados when it
// is created, so a watcher already running keeps its old ones.
void AtualizacaoAutomatica::definirTempos(const TemposAtualizacaoAutomatica &tempos)
{
    AFIRMAR_FIO_PRINCIPAL();
    m_tempos = tempos;
    m_releitura.setInterval(tempos.releituraMs);
    m_novaTentativa.setInterval(tempos.novaTentativaMs);
}

// Needs both the lock and the watcher: reconsiderar() takes the lock first, so between the two
// steps the answer is still no.
bool AtualizacaoAutomatica::vigiando() const
{
    return m_travaVigia >= 0 && m_vigia;
}

// Changes the watcher is still waiting on count as work, although no trigger has been recorded for
// them yet.
bool AtualizacaoAutomatica::ocioso() const
{
    return !m_executando && m_gatilhos.isEmpty() && !(m_vigia && m_vigia->esperando());
}

void AtualizacaoAutomatica::iniciar()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (m_iniciada)
        return;
    m_iniciada = true;
    m_releitura.start();
    // Reads the settings right away instead of waiting for the first timer tick.
    reconsiderar();
}

void AtualizacaoAutomatica::parar()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (!m_iniciada)
        return;
    // Cleared before disarming, so a later reconsiderar() cannot arm again. A run in progress is
    // not interrupted; when it ends, tentarExecutar() finds nothing being watched and stops.
    m_iniciada = false;
    m_releitura.stop();
    desarmar();
}

void AtualizacaoAutomatica::desarmar()
{
    // Read before the members are cleared, so the log line and the signal come only when something
    // was really being watched. Repeated calls stay silent.
    const bool estava = vigiando();
    m_novaTentativa.stop();
    m_horario.stop();
    m_horarioArmado.reset();
    m_gatilhos.clear();
    m_ultimaEspera.clear();
    delete m_vigia;
    m_vigia = nullptr;
    // The descriptor belongs to this object; -1 marks that none is held and keeps it from being
    // closed twice.
    if (m_travaVigia >= 0)
        ::close(m_travaVigia);
    m_travaVigia = -1;
    m_pastaTrava.clear();
    if (estava) {
        logger().i(u"Atualização automática desligada neste processo."_s);
        emit estadoAlterado();
    }
}

// Can be called at any time: each step acts only when its piece is missing or no longer fits, so a
// tick with unchanged settings leaves lock and watcher alone.
void AtualizacaoAutomatica::reconsiderar()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (!m_iniciada) {
        desarmar();
        return;
    }
    ConfiguracaoAtualizacaoAutomatica configuracao;
    std::optional<QString> pasta;
    try {
        // Another process (the command line, the window) may have changed either.
        recarregarParametros();
        configuracao = ConfiguracaoAtualizacaoAutomatica::ler(true);
        pasta = getParametroPastaUnificada().getParametro();
    } catch (const std::exception &falha) {
        // A failed reading leaves the current state untouched; the next tick tries again.
        logger().e(u"Atualização automática: falha ao ler a configuração - "_s + textoDaFalha(falha));
        return;
    }
    // Turned off or without a folder, the lock is given up as well, so another process can take
    // over.
    if (!configuracao.ligada || !pasta) {
        desarmar();
        return;
    }
    // After a change of folder the old lock and watcher go first, and the same pass goes on to
    // reserve the new folder.
    if (m_travaVigia >= 0 && m_pastaTrava != *pasta)
        desarmar();
    if (m_travaVigia < 0) {
        const CoordenadorOperacoes::VigiaAutomatica vigia =
            CoordenadorOperacoes::reservarVigiaAutomatica(*pasta);
        // An empty motivo means another process already holds the folder; otherwise it tells why
        // the lock could not be used. Both cases are tried again at the next tick.
        if (vigia.arquivo < 0) {
            const QString espera =
                vigia.motivo.isEmpty()
                    ? u"Atualização automática: o processo Lumivox %1 já cuida da pasta de dados %2; este "
                      u"processo deixa a ele."_s.arg(
                          vigia.titularPid > 0 ? u"(PID %1)"_s.arg(vigia.titularPid) : QString(), *pasta)
                    : u"Atualização automática: não foi possível usar a trava %1: %2"_s.arg(
                          CoordenadorOperacoes::caminhoTravaVigia(*pasta), vigia.motivo);
            // The same refusal comes back at each tick, so it is logged only when its text
            // changes.
            if (espera != m_ultimaEspera) {
                m_ultimaEspera = espera;
                logger().i(espera);
            }
            return;
        }
        m_ultimaEspera.clear();
        m_travaVigia = vigia.arquivo;
        m_pastaTrava = *pasta;
    }
    if (!m_vigia) {
        m_vigia = new VigiaPastaDados(m_tempos.esperaMs, m_tempos.sondagemMs, this);
        // Connected before vigiar() so that no signal of the watcher is missed.
        connect(m_vigia, &VigiaPastaDados::mudancasAssentadas, this, &AtualizacaoAutomatica::pedirExecucao);
        m_vigia->vigiar(*pasta);
        if (m_vigia->porSondagem()) {
            const QString rede = VigiaPastaDados::sistemaDeRede(*pasta);
            logger().i(
                u"Atualização automática ligada: a pasta de dados %1 %2; ela é comparada a cada %3."_s.arg(
                    *pasta,
                    rede.isEmpty() ? u"não pode ser vigiada pelo sistema (inotify)"_s
                                   : u"está em um compartilhamento de rede (%1), onde o sistema não avisa "
                                     u"mudanças feitas por outras máquinas"_s.arg(rede),
                    textoTempo(m_tempos.sondagemMs)));
        } else {
            logger().i(
                u"Atualização automática ligada: vigiando csv/, images/ e propaganda/ de %1 (espera de %2 "
                u"sem mudanças)."_s.arg(*pasta, textoTempo(m_tempos.esperaMs)));
        }
        emit estadoAlterado();
        // Must follow the creation of the watcher, because pedirExecucao() drops triggers while
        // vigiando() is false.
        verificarDesdeUltimosPacotes();
    }
    armarHorario(configuracao.horario);
}

void AtualizacaoAutomatica::armarHorario(const std::optional<QTime> &horario)
{
    if (!horario) {
        m_horario.stop();
        m_horarioArmado.reset();
        return;
    }
    const QDateTime agora = QDateTime::currentDateTime();
    // At 14:00 with 08:30 set, today's time has passed, so the target moves to tomorrow, 18.5
    // hours or 66,600,000 ms away. An exact match also moves on, which keeps a time that has just
    // fired from firing again.
    QDateTime alvo(agora.date(), *horario);
    if (alvo <= agora)
        alvo = alvo.addDays(1);
    const qint64 ms = agora.msecsTo(alvo);
    // Armed again at every reading, so a changed time or a clock that jumped is followed.
    if (m_horario.isActive() && m_horarioArmado == horario && qAbs(m_horario.remainingTime() - ms) < 2000)
        return;
    // Reached only when the timer is idle, the time changed or the remaining wait is off by 2
    // seconds or more. The cap of 86,400,000 ms keeps the value within an int.
    m_horarioArmado = horario;
    m_horario.start(int(qMin<qint64>(ms, 24LL * 3600 * 1000)));
}

void AtualizacaoAutomatica::verificarDesdeUltimosPacotes()
{
    // Changes made while no process watched (the server was off) are noticed at the start.
    struct stat st
    {
    };
    // Without an earlier package there is no moment to compare with, so no run is asked for.
    if (::stat(QFile::encodeName(ConfiguracaoRetaguarda::getZipEnvioName()).constData(), &st) != 0)
        return;
    // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2,000,000,005.
    const qint64 pacoteNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    const VigiaPastaDados::Amostra vazia;
    VigiaPastaDados::Amostra recentes;
    const VigiaPastaDados::Amostra atual = VigiaPastaDados::amostrar(m_pastaTrava);
    for (auto it = atual.cbegin(); it != atual.cend(); ++it) {
        // The later of the two times decides, so a file counts when either one is newer than the
        // package. Folders are left out.
        if (!it.value().pasta && qMax(it.value().modificacaoNs, it.value().mudancaNs) > pacoteNs)
            recentes.insert(it.key(), it.value());
    }
    // Compared with an empty sample, each recent file shows up as a difference, which gives the
    // trigger its text.
    const QString descricao = VigiaPastaDados::descreverDiferencas(vazia, recentes);
    if (!descricao.isEmpty())
        pedirExecucao(descricao + u" desde os últimos pacotes"_s);
}

// Equal triggers are merged, so a repeated one is named once in the log. Requests made while
// nothing is watched are dropped.
void AtualizacaoAutomatica::pedirExecucao(const QString &gatilho)
{
    AFIRMAR_FIO_PRINCIPAL();
    if (!vigiando())
        return;
    if (!m_gatilhos.contains(gatilho))
        m_gatilhos << gatilho;
    tentarExecutar();
}

// Safe to call from any of the events that might unblock a run: without triggers, or during a run,
// it returns at once. A refusal below keeps m_gatilhos, so the request is not lost.
void AtualizacaoAutomatica::tentarExecutar()
{
    if (m_executando || m_gatilhos.isEmpty() || !vigiando())
        return;
    const auto esperar = [this](const QString &motivo) {
        if (motivo != m_ultimaEspera) {
            m_ultimaEspera = motivo;
            logger().i(motivo);
        }
    };
    // No retry timer is needed here, since the connection made in the constructor calls back once
    // everything is saved.
    if (!listaCampanhasController().getIsAllSaved()) {
        esperar(
            u"Atualização automática adiada: há alterações de campanhas não salvas; ela roda quando forem "
            u"salvas ou descartadas."_s);
        return;
    }
    // Asked first without reserving: a refusal here is retried quietly.
    if (const auto recusa = CoordenadorOperacoes::instancia().verificar(OperacaoDados::atualizacao)) {
        esperar(u"Atualização automática adiada: "_s + recusa->mensagem);
        m_novaTentativa.start();
        return;
    }
    ReservaOperacao reserva = CoordenadorOperacoes::instancia().reservar(OperacaoDados::atualizacao);
    // The reservation can still be refused after the check above, so this case also waits for the
    // retry timer.
    if (!reserva) {
        m_novaTentativa.start();
        return;
    }
    m_ultimaEspera.clear();
    // The triggers are taken and m_executando is set before the coroutine starts, because it runs
    // at once up to its first suspension. Triggers arriving from then on belong to the next run.
    const QString gatilho = m_gatilhos.join(u"; "_s);
    m_gatilhos.clear();
    m_executando = true;
    destacarTarefa(executar(std::move(reserva), gatilho));
}

// Both parameters are taken by value: the coroutine outlives the call that started it, and the
// reservation must live as long as the run.
QCoro::Task<> AtualizacaoAutomatica::executar(ReservaOperacao reserva, QString gatilho)
{
    logger().i(u"Atualização automática: "_s + gatilho);
    emit execucaoIniciada(gatilho);
    UltimaAtualizacaoAutomatica ultima;
    QString pacotes;
    try {
        // The automatic run removes nothing: the clean-up of unused media is the operator's.
        std::function<QCoro::Task<void>()> semLimpeza = []() -> QCoro::Task<void> { co_return; };
        // Only the packages whose content changed: the terminals download only those.
        QCoro::Task<ResultadoAtualizacao> tarefa =
            executarAtualizacao(std::move(semLimpeza), ModoPacotes::soAlterados);
        // A failure inside the update is thrown again at this co_await, so the catch below turns
        // it into the outcome of the run.
        const ResultadoAtualizacao resultado = co_await std::move(tarefa);
        pacotes = u" (pacotes gerados: %1; mantidos: %2)"_s.arg(
            resultado.pacotesGerados.isEmpty() ? u"nenhum"_s : resultado.pacotesGerados.join(u", "_s),
            resultado.pacotesMantidos.isEmpty() ? u"nenhum"_s : resultado.pacotesMantidos.join(u", "_s));
        QStringList avisos;
        if (!resultado.pacotesIgnorados.isEmpty())
            avisos << u"pacote(s) não gerado(s), pastas de dados ausentes: "_s +
                          resultado.pacotesIgnorados.join(u", "_s);
        // Line breaks become spaces so that the warning stays on one log line.
        if (!resultado.imagensIgnoradas.isEmpty())
            avisos << textoImagensIgnoradas(resultado.imagensIgnoradas, 3).replace(u'\n', u' ');
        if (!avisos.isEmpty()) {
            ultima.desfecho = UltimaAtualizacaoAutomatica::Desfecho::avisos;
            ultima.motivo = avisos.join(u"; "_s);
        }
    } catch (const std::exception &falha) {
        ultima.desfecho = UltimaAtualizacaoAutomatica::Desfecho::falha;
        ultima.motivo = textoDaFalha(falha);
    }
    // Released on success and failure alike, before the closing tentarExecutar(), which may need
    // to reserve again.
    reserva.liberar();
    ultima.fim = QDateTime::currentDateTime();
    switch (ultima.desfecho) {
    case UltimaAtualizacaoAutomatica::Desfecho::sucesso:
        logger().i(u"Atualização automática concluída com sucesso"_s + pacotes + u'.');
        break;
    case UltimaAtualizacaoAutomatica::Desfecho::avisos:
        logger().w(u"Atualização automática concluída com avisos"_s + pacotes + u": "_s + ultima.motivo);
        break;
    case UltimaAtualizacaoAutomatica::Desfecho::falha:
        // Tried again at the next change or time, not now: a failure that repeats must not loop.
        logger().e(u"Atualização automática falhou: "_s + ultima.motivo);
        break;
    }
    // A result that cannot be stored is only logged; an exception escaping here would leave
    // m_executando set and block later runs.
    try {
        ultima.gravar();
    } catch (const std::exception &falha) {
        logger().e(u"Atualização automática: falha ao guardar o resultado - "_s + textoDaFalha(falha));
    }
    // Cleared before the signal and the last call, so listeners no longer see a run in progress
    // and tentarExecutar() is not turned away.
    m_executando = false;
    // A run over tens of thousands of pictures leaves freed memory in the allocator's pools; the
    // watching process then rests for hours: give it back to the system.
    ::malloc_trim(0);
    emit execucaoConcluida(ultima.desfecho != UltimaAtualizacaoAutomatica::Desfecho::falha);
    // Changes that settled during the run get a run of their own.
    tentarExecutar();
}
