#pragma once

#include "central/EstadoAlimentacao.h"
#include "central/alimentacaoCentral.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <memory>

class CanceladorCentral;

// The feed to the central database in the process that serves the terminals (the window with
// its server on, or "Lumivox servidor"). Event loop only; every feed runs on a one-thread pool
// of its own. After a failure it tries again after 30 s, doubling up to the interval, and logs
// one line when an outage starts and one when it ends.
class AlimentadorCentral : public QObject
{
    Q_OBJECT
public:
    static AlimentadorCentral &instancia();

    // The server started: a feed now and one every interval until parar().
    void iniciar();
    // The server stopped: no more periodic feeds; one last one in the background when the central
    // answered the last time.
    void parar();
    bool ativo() const { return m_ativo; }
    bool enviando() const { return m_emCurso; }
    // A feed now (the screen's button, a changed configuration); none while one runs.
    void enviarAgora();
    // The settings changed here or in another process: read them again, feed soon when active.
    void configuracaoAlterada();
    // For a window that does not feed: the state another process stored, and the votes waiting.
    void atualizarEstadoGravado();
    // A clean stop of the process: the running feed is waited for, kept database writes are
    // stored, and, when this process served the terminals and the central answered the last
    // time, one last feed runs; all within limiteMs, after which a running statement is
    // cancelled. Blocks the caller.
    void encerrar(int limiteMs = kLimiteEncerrarMs);

    const EstadoAlimentacao &estado() const { return m_estado; }
    QThreadPool &pool() { return m_pool; }

    // Tests: the first wait after a failure and the regular interval, in milliseconds (0 keeps the
    // configured interval).
    void setTemposParaTestes(int esperaBaseMs, int intervaloMs);

    static constexpr int kEsperaBaseMs = 30000;
    static constexpr int kLimiteEncerrarMs = 15000;

signals:
    void estadoAlterado();

private:
    AlimentadorCentral();
    // Starts a feed on the worker unless one runs or nothing is configured.
    bool disparar();
    void aoTerminar(const ResultadoEnvio &resultado);
    void agendarProximo();
    int intervaloMs() const;
    void gravarEstado();
    void definirEstado(const EstadoAlimentacao &estado);

    QThreadPool m_pool;
    QTimer m_timer;
    QFuture<ResultadoEnvio> m_futuro;
    std::shared_ptr<CanceladorCentral> m_cancelador;
    ConfiguracaoCentral m_configuracao;
    EstadoAlimentacao m_estado;
    bool m_ativo = false;
    bool m_serviuTerminais = false; // this process served the terminals at some point
    bool m_emCurso = false;
    bool m_lendoGravado = false;
    int m_falhasSeguidas = 0;
    quint64 m_numeroEnvio = 0;
    int m_esperaBaseMs = kEsperaBaseMs;
    int m_intervaloTesteMs = 0;
};
