#pragma once

#include "automatico/ConfiguracaoAtualizacaoAutomatica.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ReservaOperacao;
class VigiaPastaDados;

struct TemposAtualizacaoAutomatica
{
    int esperaMs = 30000;        // quiet time after a change before the run
    int releituraMs = 30000;     // the setting and the data folder read again
    int novaTentativaMs = 10000; // while another data operation runs
    int sondagemMs = 3 * 60000;  // a data folder on a network share is compared this often
};

// The automatic data update of the process that serves the terminals (the window with its
// server on, or `Lumivox servidor`): when the operator turned it on, the data folder is watched
// and, once a change settled (or at the daily time), the same update run as the button runs,
// rebuilding only the packages whose content changed. One process per data folder does it
// (a lock of the per-user folder; the others leave it to that one). A run waits while campaign
// changes are unsaved and while another data operation runs anywhere; a failed run is tried
// again at the next change or time, never in a loop. Event loop only.
class AtualizacaoAutomatica : public QObject
{
    Q_OBJECT
public:
    static AtualizacaoAutomatica &instancia();

    // The defaults; LUMIVOX_ESPERA_AUTOMATICA_MS replaces the settle time (tests, benchmarks).
    static TemposAtualizacaoAutomatica temposPadrao();
    // Before iniciar() (tests).
    void definirTempos(const TemposAtualizacaoAutomatica &tempos);

    // This process serves the terminals from now on / no more.
    void iniciar();
    void parar();
    // Reads the setting and the data folder again now (after the operator changed them here).
    void reconsiderar();

    // Whether this process watches a data folder for automatic runs.
    bool vigiando() const;
    bool executando() const { return m_executando; }
    // Nothing under way or waiting: no run, no change settling, no run waiting for its turn.
    bool ocioso() const;
    const QString &pastaVigiada() const { return m_pastaTrava; }

    // Asks for a run for the reason given (as logged after "Atualização automática: ").
    void pedirExecucao(const QString &gatilho);

signals:
    // An automatic run begins, for the reason given.
    void execucaoIniciada(const QString &gatilho);
    // An automatic run ended (its outcome is in UltimaAtualizacaoAutomatica).
    void execucaoConcluida(bool sucesso);
    // Watching started or stopped.
    void estadoAlterado();

private:
    AtualizacaoAutomatica();
    void desarmar();
    void armarHorario(const std::optional<QTime> &horario);
    void tentarExecutar();
    void verificarDesdeUltimosPacotes();
    QCoro::Task<> executar(ReservaOperacao reserva, QString gatilho);

    TemposAtualizacaoAutomatica m_tempos;
    VigiaPastaDados *m_vigia = nullptr;
    QTimer m_releitura;
    QTimer m_novaTentativa;
    QTimer m_horario;
    std::optional<QTime> m_horarioArmado;
    bool m_iniciada = false;
    bool m_executando = false;
    int m_travaVigia = -1;
    QString m_pastaTrava;
    QStringList m_gatilhos;
    // What was last said in the log about waiting, so a wait is told once, not at every try.
    QString m_ultimaEspera;
};
