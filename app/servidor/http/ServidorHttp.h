#pragma once

#include "servidor/http/ConexaoHttp.h"
#include "servidor/http/LimitesHttp.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class ConfirmacaoEntrega;
class QTcpServer;

// HTTP/1.1 server on the event loop: accepts connections up to the cap and hands every
// request to the dispatcher. Written on QTcpServer because the limits, ordered pipelining,
// HEAD and back-pressure need full control of each socket.
//
// Places are kept for the terminals. One client address holds at most
// `maxConexoesPorEndereco` connections, and the whole server `maxConexoes`. A newcomer that
// finds its address's places or the server's all taken still gets in when one of them can
// make room, in this order: the connection kept alive idle longest; the one that has been
// receiving its request head longest (a connection that has sent nothing yet counts from its
// accept); the slowest download that has run a whole window below the minimum rate (under
// pressure a crawling download is cut, the slowest and longest-running first); and, for the
// server's cap, the slowest download whenever downloads hold more than all but
// `reservaPequenas` places, so a status poll, a vote or a firmware check is never refused
// because downloads fill the server. Otherwise the newcomer is refused.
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
    // Makes room among the connections of `endereco`, or of the whole server when empty.
    bool liberarVaga(const QString &endereco);
    bool remover(ConexaoHttp *conexao);
    void adotar(ConfirmacaoEntrega *confirmacao);

    class Tcp;
    std::shared_ptr<ManipuladoresHttp> m_manipuladores;
    LimitesHttp m_limites;
    Tcp *m_tcp = nullptr;
    QSet<ConexaoHttp *> m_conexoes;
    QHash<QString, int> m_porEndereco;
    // Deliveries still being confirmed after their connection ended, oldest first; each holds
    // a descriptor, so they are capped like connections.
    QList<QPointer<ConfirmacaoEntrega>> m_confirmacoes;
};
