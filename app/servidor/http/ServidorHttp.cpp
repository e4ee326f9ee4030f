#include "servidor/http/ServidorHttp.h"

#include "utils/Excecao.h"

#include <QTcpServer>
#include <QTcpSocket>

class ServidorHttp::Tcp : public QTcpServer
{
public:
    Tcp(ServidorHttp *dono)
        : QTcpServer(dono)
        , m_dono(dono)
    {
    }

protected:
    void incomingConnection(qintptr descritor) override { m_dono->novaConexao(descritor); }

private:
    ServidorHttp *m_dono;
};

ServidorHttp::ServidorHttp(DespachanteHttp despachante, LimitesHttp limites, QObject *parent)
    : QObject(parent)
    , m_despachante(std::move(despachante))
    , m_limites(limites)
{
}

ServidorHttp::~ServidorHttp()
{
    parar();
}

void ServidorHttp::escutar(const QHostAddress &endereco, quint16 porta)
{
    if (!m_tcp)
        m_tcp = new Tcp(this);
    if (m_tcp->isListening())
        return;
    if (!m_tcp->listen(endereco, porta)) {
        // The person who reads this is often starting a second server (the window while the
        // service runs): say so in their language.
        if (m_tcp->serverError() == QAbstractSocket::AddressInUseError)
            throw Excecao(QStringLiteral("A porta %1 já está em uso por outro programa.").arg(porta));
        throw Excecao(
            QStringLiteral("Não foi possível abrir a porta %1 (%2).").arg(porta).arg(m_tcp->errorString()));
    }
}

void ServidorHttp::parar()
{
    if (m_tcp)
        m_tcp->close();
    const auto conexoes = m_conexoes;
    m_conexoes.clear();
    for (ConexaoHttp *c : conexoes) {
        c->disconnect(this);
        c->abortar();
        c->deleteLater();
    }
}

quint16 ServidorHttp::porta() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

bool ServidorHttp::escutando() const
{
    return m_tcp && m_tcp->isListening();
}

void ServidorHttp::novaConexao(qintptr descritor)
{
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descritor)) {
        delete socket;
        return;
    }
    if (m_conexoes.size() >= m_limites.maxConexoes) {
        // Over the cap: refuse at once rather than queue without bound.
        socket->abort();
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *conexao = new ConexaoHttp(socket, m_limites, m_despachante, this);
    m_conexoes.insert(conexao);
    connect(conexao, &ConexaoHttp::encerrada, this, [this, conexao] {
        if (m_conexoes.remove(conexao))
            conexao->deleteLater();
    });
}
