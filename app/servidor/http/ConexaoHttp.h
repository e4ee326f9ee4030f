#pragma once

#include "servidor/http/LimitesHttp.h"
#include "servidor/http/MensagemHttp.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QTcpSocket;

// Called once per request; the handler answers through the callback, now or later.
using DespachanteHttp = std::function<void(const RequisicaoHttp &, std::function<void(RespostaHttp)>)>;

// One client connection: parses requests one at a time (pipelined requests are answered in
// order), applies the limits and streams bodies with back-pressure.
class ConexaoHttp : public QObject
{
    Q_OBJECT
public:
    ConexaoHttp(QTcpSocket *socket, const LimitesHttp &limites, DespachanteHttp despachante,
                QObject *parent = nullptr);
    ~ConexaoHttp() override;

    // Drops the connection at once.
    void abortar();

signals:
    void encerrada();

private:
    enum class Estado { Aguardando, Processando, Enviando, Fechando };

    void lerDados();
    void processarBuffer();
    // Answers true when a complete request was taken from the buffer into `m_atual`.
    bool extrairRequisicao();
    void despachar();
    void enviarResposta(quint64 seq, RespostaHttp resposta);
    void enviarDireto(const QByteArray &dados);
    void continuarFluxo();
    void terminarResposta();
    void recusarEFechar(int status, const QByteArray &texto);
    void atualizarTimer();
    void timerVenceu();
    void fechar();

    QTcpSocket *m_socket;
    LimitesHttp m_limites;
    DespachanteHttp m_despachante;
    Estado m_estado = Estado::Aguardando;
    QByteArray m_buffer;
    RequisicaoHttp m_atual;
    bool m_manterAberta = true;
    bool m_dentroDoLaco = false;
    bool m_requisicaoIniciada = false;
    bool m_encerrada = false;
    quint64 m_seq = 0;
    std::shared_ptr<QIODevice> m_fluxo;
    qint64 m_restante = 0;
    QTimer m_timer;
    QElapsedTimer m_inicioRequisicao;
    QElapsedTimer m_ultimoProgresso;
};
