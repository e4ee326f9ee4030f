/*
 * Admits connections against a cap per address and a cap for the whole server, closing a less
 * useful one when places run out. `Tcp` passes each accepted descriptor to `novaConexao`, which
 * asks `liberarVaga` for room if needed and then registers the connection. `m_conexoes` and
 * `m_porEndereco` describe the same connections and must change together. A connection leaves
 * through its `encerrada` signal, an eviction or `parar`, and may leave a delivery confirmation
 * behind for `adotar`.
 */
#include "servidor/http/ServidorHttp.h"

#include "base/Excecao.h"
#include "servidor/http/ConfirmacaoEntrega.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {
// The client's address as handlers and the per-address limit see it.
QString origemDe(QHostAddress peer)
{
    // Without this, one IPv4 client could be counted under two texts, depending on the kind of
    // socket it reached.
    if (const auto v4 = peer.toIPv4Address(); peer.protocol() == QAbstractSocket::IPv6Protocol && v4)
        peer = QHostAddress(v4); // IPv4-mapped
    return peer.toString();
}
} // namespace

class ServidorHttp::Tcp : public QTcpServer
{
public:
    Tcp(ServidorHttp *dono)
        : QTcpServer(dono)
        , m_dono(dono)
    {
    }

protected:
    // Replaces the default, which would build a socket and queue it as pending; here the raw
    // descriptor goes straight to admission.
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
    // Created once and reused after `parar`. A call while already listening changes nothing, even
    // with another address or port.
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
    // Works on a copy with the members already emptied, and cuts each connection's signals first,
    // so aborting cannot re-enter `remover` or `adotar` during the loop.
    const auto conexoes = m_conexoes;
    m_conexoes.clear();
    m_porEndereco.clear();
    for (ConexaoHttp *c : conexoes) {
        c->disconnect(this);
        c->abortar();
        c->deleteLater();
    }
    for (const auto &confirmacao : std::exchange(m_confirmacoes, {})) {
        if (confirmacao)
            confirmacao->desistir();
    }
}

quint16 ServidorHttp::porta() const
{
    // Zero while not listening; after `escutar` with port 0 it is the port the system picked.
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
    // The address is known only once the descriptor is set. An eviction for the address also
    // lowers the total, so the server's test then passes without a second victim.
    const QString origem = origemDe(socket->peerAddress());
    // Room in the client's own places first (a host that crowds in only pushes itself out),
    // then in the server's.
    const bool cabe =
        (m_porEndereco.value(origem) < m_limites.maxConexoesPorEndereco || liberarVaga(origem)) &&
        (m_conexoes.size() < m_limites.maxConexoes || liberarVaga(QString()));
    if (!cabe) {
        // Every place is being answered: refuse at once rather than queue without bound.
        socket->abort();
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *conexao = new ConexaoHttp(socket, origem, m_limites, m_manipuladores, this);
    m_conexoes.insert(conexao);
    ++m_porEndereco[origem];
    connect(conexao, &ConexaoHttp::encerrada, this, [this, conexao] {
        // `remover` says whether the connection was still registered, so the deletion is scheduled
        // here only for one that was.
        if (remover(conexao))
            conexao->deleteLater();
    });
    connect(conexao, &ConexaoHttp::confirmacaoSolta, this, &ServidorHttp::adotar);
}

bool ServidorHttp::remover(ConexaoHttp *conexao)
{
    if (!m_conexoes.remove(conexao))
        return false;
    // Entries that reach zero are erased, so the table holds only addresses with open connections.
    const auto it = m_porEndereco.find(conexao->origem());
    if (it != m_porEndereco.end() && --*it <= 0)
        m_porEndereco.erase(it);
    return true;
}

// One pass sorts the candidates into idle, reading a head and downloading. A connection in none of
// these states is never chosen.
bool ServidorHttp::liberarVaga(const QString &endereco)
{
    ConexaoHttp *ociosa = nullptr;
    ConexaoHttp *lenta = nullptr;
    qint64 maisOciosa = -1;
    qint64 maisLenta = -1;
    // Downloads: the slowest of all, and the slowest of those below the minimum rate for a
    // whole window; a tie goes to the one running longest.
    ConexaoHttp *maisLento = nullptr;
    ConexaoHttp *abaixoDaTaxa = nullptr;
    ConexaoHttp::Download piorDeTodos;
    ConexaoHttp::Download piorAbaixo;
    // True when `a` is the better victim: at equal rates, 8000 ms running loses its place before
    // 3000 ms.
    const auto pior = [](const ConexaoHttp::Download &a, const ConexaoHttp::Download &b) {
        return a.bytesPorSegundo < b.bytesPorSegundo ||
               (a.bytesPorSegundo == b.bytesPorSegundo && a.msDecorridos > b.msDecorridos);
    };
    int downloads = 0;
    for (ConexaoHttp *c : std::as_const(m_conexoes)) {
        if (!endereco.isEmpty() && c->origem() != endereco)
            continue;
        if (const auto ms = c->msOciosa()) {
            if (*ms > maisOciosa) {
                maisOciosa = *ms;
                ociosa = c;
            }
        } else if (const auto ms = c->msLendoCabecalho()) {
            if (*ms > maisLenta) {
                maisLenta = *ms;
                lenta = c;
            }
        } else if (const auto d = c->download()) {
            ++downloads;
            if (!maisLento || pior(*d, piorDeTodos)) {
                maisLento = c;
                piorDeTodos = *d;
            }
            if (d->msDecorridos >= m_limites.msJanelaTaxa && d->bytesPorSegundo < m_limites.minTaxaDownload &&
                (!abaixoDaTaxa || pior(*d, piorAbaixo))) {
                abaixoDaTaxa = c;
                piorAbaixo = *d;
            }
        }
    }
    ConexaoHttp *vitima = ociosa ? ociosa : lenta ? lenta : abaixoDaTaxa;
    // With 100 places and 20 reserved, the slowest download may go only from the 81st download on,
    // and only when room is sought for the whole server.
    if (!vitima && endereco.isEmpty() && downloads > m_limites.maxConexoes - m_limites.reservaPequenas)
        vitima = maisLento;
    if (!vitima)
        return false;
    // Unregistered and disconnected before closing, so `encerrada` does not run the removal again.
    // `confirmacaoSolta` stays connected, so a confirmation released while closing still reaches
    // `adotar`.
    remover(vitima);
    disconnect(vitima, &ConexaoHttp::encerrada, this, nullptr);
    if (vitima == ociosa)
        vitima->fecharOciosa();
    else
        vitima->abortar();
    vitima->deleteLater();
    return true;
}

void ServidorHttp::adotar(ConfirmacaoEntrega *confirmacao)
{
    // Finished and deleted entries go first, so that they do not push live ones over the cap.
    m_confirmacoes.removeIf([](const QPointer<ConfirmacaoEntrega> &c) { return !c || c->encerrada(); });
    m_confirmacoes.append(confirmacao);
    // Each holds a descriptor: beyond the cap the oldest gives up.
    while (m_confirmacoes.size() > m_limites.maxConexoes)
        m_confirmacoes.takeFirst()->desistir();
}
