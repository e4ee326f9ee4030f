#pragma once

#include "servidor/http/LimitesHttp.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// Tells whether the client really has the answers whose every byte reached our kernel. Bytes
// in the kernel may still be lost; bytes the peer acknowledged (the send queue, SIOCOUTQ,
// drained to 0) may sit unread in its receive buffer, and a client that closes with bytes
// unread answers with a reset. So an answer counts once acknowledged and the connection then
// goes on cleanly: the client's next request, an orderly close (FIN), or a quiet time without
// a reset. Acknowledgement that stops moving for the stalled-download time, a reset, or a
// connection that we cut, does not count.
//
// Works on a duplicate of the socket's descriptor, so it sees how a connection ends even after
// the HTTP layer has closed its own: Qt reads an orderly end and a reset alike. While the
// duplicate is held, closing the HTTP layer's descriptor sends nothing: on our graceful close
// the FIN is sent here (shutdown), after every queued byte.
class ConfirmacaoEntrega : public QObject
{
    Q_OBJECT
public:
    enum class Fim {
        PeloCliente,   // the client closed or reset the connection
        FechadaPorNos, // a graceful close of ours, every byte handed to the kernel
        Cortada,       // dropped by us: an answer did not get through
    };

    ConfirmacaoEntrega(qintptr descritor, const LimitesHttp &limites, QObject *parent = nullptr);
    // What is still pending does not count.
    ~ConfirmacaoEntrega() override;

    // An answer whose every byte the kernel has taken; `aoConcluir(true)` once the client has it.
    void adicionar(std::function<void(bool)> aoConcluir);
    // The client sent its next request.
    void novaRequisicao();
    // The HTTP layer is done with the connection.
    void conexaoEncerrada(Fim fim);
    bool pendente() const { return !m_pendentes.isEmpty(); }
    // Resolved: takes nothing more (a new answer needs a new object).
    bool encerrada() const { return m_resolvida; }
    // Gives up now: nothing pending counts.
    void desistir();

signals:
    // Nothing is pending any more; the object deletes itself.
    void resolvida();

private:
    enum class Modo { Viva, ClienteFechou, FimEnviado };
    struct Pendente
    {
        std::function<void(bool)> aoConcluir;
        bool reconhecida = false;
    };

    void verificar();
    // Bytes of the connection not yet acknowledged by the peer; -1 when unknown.
    qint64 fila() const;
    int estadoTcp() const;
    // Reads and drops what the client still sends; false on a reset.
    bool lerFim();
    void concluir(bool confirmarReconhecidas, bool falharResto);
    void agendar(qint64 ms);

    int m_fd = -1;
    LimitesHttp m_limites;
    Modo m_modo = Modo::Viva;
    QList<Pendente> m_pendentes;
    QTimer m_timer;
    QElapsedTimer m_progresso; // since the send queue last shrank
    QElapsedTimer m_silencio;  // since every answer was acknowledged
    qint64 m_ultimaFila = -1;
    int m_intervalo = 10;
    bool m_eof = false;
    bool m_resolvida = false;
};
