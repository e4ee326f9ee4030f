#pragma once

#include "servidor/http/LimitesHttp.h"
#include "servidor/http/MensagemHttp.h"
#include "servidor/http/analisarRequisicao.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ConfirmacaoEntrega;
class QTcpSocket;

// Called once per request; the handler answers through the callback, now or later.
using DespachanteHttp = std::function<void(const RequisicaoHttp &, std::function<void(RespostaHttp)>)>;

// What a server does with its requests; shared by all of its connections.
struct ManipuladoresHttp
{
    DespachanteHttp despachar;
    // Whether a handler takes this request (request line and headers, no body yet). When none
    // does, a client waiting for "100 Continue" gets the final answer at once instead.
    std::function<bool(const RequisicaoHttp &)> aceitaCorpo;
    // A request refused by the HTTP layer itself, once per connection (it is closed after).
    std::function<void(int status, const QString &motivo, const QString &origem)> recusada;
};

// One client connection: parses requests one at a time (pipelined requests are answered in
// order), applies the limits and sends answers with back-pressure: while more than
// `maxFilaEnvio` answer bytes wait for the client, no further request is read; a streamed body
// is read from its source only while less than `maxFilaArquivo` of it is queued.
class ConexaoHttp : public QObject
{
    Q_OBJECT
public:
    // `origem`: the client's address as handlers see it.
    ConexaoHttp(QTcpSocket *socket, const QString &origem, const LimitesHttp &limites,
                std::shared_ptr<const ManipuladoresHttp> manipuladores, QObject *parent = nullptr);
    ~ConexaoHttp() override;

    const QString &origem() const { return m_origem; }

    // Drops the connection at once: answers not yet confirmed do not count as delivered.
    void abortar();
    // Closes a connection that is waiting for a request (an answer already in the kernel
    // still reaches the client).
    void fecharOciosa();

    // For the connection cap: how long it has been kept alive after an answer with nothing
    // pending (no request bytes, no answer bytes queued), or how long it has been receiving a
    // request head (a new connection: since it was accepted).
    std::optional<qint64> msOciosa() const;
    std::optional<qint64> msLendoCabecalho() const;

    // A streamed body being sent: for how long, and at what rate over the last window
    // (`msJanelaTaxa`) the client has been taking it.
    struct Download
    {
        qint64 msDecorridos = 0;
        qint64 bytesPorSegundo = 0;
    };
    std::optional<Download> download() const;

signals:
    void encerrada();
    // The connection ended with answers whose delivery is still being confirmed; the object
    // now belongs to the connection's parent.
    void confirmacaoSolta(ConfirmacaoEntrega *confirmacao);

private:
    enum class Estado { Aguardando, Processando, Enviando, Fechando };

    void lerDados();
    void processarBuffer();
    bool filaCheia() const;
    void despachar(bool manterAberta);
    void enviarResposta(quint64 seq, RespostaHttp resposta);
    void enviarDireto(const QByteArray &dados);
    void escrever(const QByteArray &dados);
    void continuarFluxo();
    void terminarResposta(std::function<void(bool)> aoConcluir);
    // Every byte of an answer is in the kernel: confirm that the client gets it.
    void entregueAoKernel(std::function<void(bool)> aoConcluir);
    void atualizarMarcos();
    // Bytes of this connection the client has acknowledged (handed to the kernel minus what
    // still waits there).
    qint64 bytesReconhecidos() const;
    void fecharPorNos();
    void encerrarEscrita();
    void escritos(qint64 bytes);
    void recusarEFechar(int status, const QString &motivo);
    void atualizarTimer();
    void timerVenceu();
    void fechar();

    QTcpSocket *m_socket;
    LimitesHttp m_limites;
    std::shared_ptr<const ManipuladoresHttp> m_manipuladores;
    Estado m_estado = Estado::Aguardando;
    QByteArray m_buffer;
    // What has been read of the request at the front of the buffer: a head or body that
    // trickles in is parsed once, not again on every read.
    EstadoAnalise m_analise;
    RequisicaoHttp m_atual;
    QString m_origem;
    bool m_manterAberta = true;
    bool m_dentroDoLaco = false;
    bool m_requisicaoIniciada = false;
    bool m_continuarEnviado = false;
    bool m_cortada = false;           // ended by abortar()
    bool m_fechandoPorNos = false;    // ended by a graceful close of ours
    bool m_descartarAoFechar = false; // the request was not read to its end
    bool m_descartando = false;
    bool m_encerrada = false;
    quint64 m_seq = 0;
    std::shared_ptr<QIODevice> m_fluxo;
    qint64 m_restante = 0;
    std::function<void(bool)> m_conclusaoFluxo;
    // Bytes handed to the socket and bytes the kernel took, to tell when an answer was delivered.
    qint64 m_enfileirados = 0;
    qint64 m_escritos = 0;
    QList<QPair<qint64, std::function<void(bool)>>> m_conclusoes;
    QPointer<ConfirmacaoEntrega> m_confirmacao;
    // The download being streamed: bytes the client acknowledged at marks at least a window
    // apart, and when the kernel last took bytes of it.
    struct Marco
    {
        qint64 ms = 0;
        qint64 bytes = 0;
    };
    QElapsedTimer m_inicioDownload;
    Marco m_marco;
    std::optional<Marco> m_marcoAnterior;
    qint64 m_ultimaEscritaMs = 0;
    QTimer m_timer;
    QElapsedTimer m_inicioRequisicao;
    QElapsedTimer m_ociosaDesde;
    QElapsedTimer m_ultimoProgresso;
};
