#pragma once

#include "servidor/http/LimitesHttp.h"
#include "servidor/http/MensagemHttp.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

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
// `maxFilaEnvio` answer bytes wait for the client, no further request is read.
class ConexaoHttp : public QObject
{
    Q_OBJECT
public:
    ConexaoHttp(QTcpSocket *socket, const LimitesHttp &limites,
                std::shared_ptr<const ManipuladoresHttp> manipuladores, QObject *parent = nullptr);
    ~ConexaoHttp() override;

    // Drops the connection at once.
    void abortar();
    // Closes a connection that is waiting for a request (an answer already in the kernel
    // still reaches the client).
    void fecharOciosa();

    // For the connection cap: how long it has been kept alive after an answer with nothing
    // pending (no request bytes, no answer bytes queued), or how long it has been receiving a
    // request head (a new connection: since it was accepted).
    std::optional<qint64> msOciosa() const;
    std::optional<qint64> msLendoCabecalho() const;

signals:
    void encerrada();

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
    RequisicaoHttp m_atual;
    QString m_origem;
    bool m_manterAberta = true;
    bool m_dentroDoLaco = false;
    bool m_requisicaoIniciada = false;
    bool m_cabecalhoCompleto = false;
    bool m_continuarEnviado = false;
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
    QTimer m_timer;
    QElapsedTimer m_inicioRequisicao;
    QElapsedTimer m_ociosaDesde;
    QElapsedTimer m_ultimoProgresso;
};
