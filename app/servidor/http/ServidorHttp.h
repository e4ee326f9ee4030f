#pragma once

#include "servidor/http/ConexaoHttp.h"
#include "servidor/http/LimitesHttp.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>

class QTcpServer;

// HTTP/1.1 server on the event loop: accepts connections up to the cap and hands every
// request to the dispatcher. Written on QTcpServer because the limits, ordered pipelining,
// HEAD and back-pressure need full control of each socket.
//
// At the cap a new connection still gets in: the one kept alive idle longest makes room, else
// the one that has been receiving its request head longest (a connection that has sent nothing
// yet counts from its accept). A connection that is being answered is never closed for this;
// when all are, the new one is refused.
class ServidorHttp : public QObject
{
    Q_OBJECT
public:
    explicit ServidorHttp(DespachanteHttp despachante, LimitesHttp limites = {}, QObject *parent = nullptr);
    ~ServidorHttp() override;

    // Set before `escutar`: see ManipuladoresHttp.
    void setAceitaCorpo(std::function<bool(const RequisicaoHttp &)> aceitaCorpo);
    void setAoRecusar(std::function<void(int status, const QString &motivo, const QString &origem)> recusada);

    // Binds and starts serving; throws Excecao with the system's text when binding fails.
    void escutar(const QHostAddress &endereco, quint16 porta);
    // Stops listening and drops every open connection.
    void parar();
    quint16 porta() const;
    bool escutando() const;
    int conexoesAbertas() const { return int(m_conexoes.size()); }

private:
    void novaConexao(qintptr descritor);
    bool liberarVaga();

    class Tcp;
    std::shared_ptr<ManipuladoresHttp> m_manipuladores;
    LimitesHttp m_limites;
    Tcp *m_tcp = nullptr;
    QSet<ConexaoHttp *> m_conexoes;
};
