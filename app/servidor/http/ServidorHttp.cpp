#include "servidor/http/ServidorHttp.h"

#include "base/Excecao.h"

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
    , m_manipuladores(std::make_shared<ManipuladoresHttp>())
    , m_limites(limites)
{
    m_manipuladores->despachar = std::move(despachante);
}

void ServidorHttp::setAceitaCorpo(std::function<bool(const RequisicaoHttp &)> aceitaCorpo)
{
    m_manipuladores->aceitaCorpo = std::move(aceitaCorpo);
}

void ServidorHttp::setAoRecusar(std::function<void(int, const QString &, const QString &)> recusada)
{
    m_manipuladores->recusada = std::move(recusada);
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
    if (m_conexoes.size() >= m_limites.maxConexoes && !liberarVaga()) {
        // Every connection is being answered: refuse at once rather than queue without bound.
        socket->abort();
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *conexao = new ConexaoHttp(socket, m_limites, m_manipuladores, this);
    m_conexoes.insert(conexao);
    connect(conexao, &ConexaoHttp::encerrada, this, [this, conexao] {
        if (m_conexoes.remove(conexao))
            conexao->deleteLater();
    });
}

bool ServidorHttp::liberarVaga()
{
    // Idle and crawling clients must not lock the terminals out: the longest idle goes first,
    // then the one slowest to send its request head.
    ConexaoHttp *ociosa = nullptr;
    ConexaoHttp *lenta = nullptr;
    qint64 maisOciosa = -1;
    qint64 maisLenta = -1;
    for (ConexaoHttp *c : std::as_const(m_conexoes)) {
        if (const auto ms = c->msOciosa(); ms && *ms > maisOciosa) {
            maisOciosa = *ms;
            ociosa = c;
        } else if (const auto ms = c->msLendoCabecalho(); ms && *ms > maisLenta) {
            maisLenta = *ms;
            lenta = c;
        }
    }
    ConexaoHttp *vitima = ociosa ? ociosa : lenta;
    if (!vitima)
        return false;
    m_conexoes.remove(vitima);
    vitima->disconnect(this);
    if (vitima == ociosa)
        vitima->fecharOciosa();
    else
        vitima->abortar();
    vitima->deleteLater();
    return true;
}
