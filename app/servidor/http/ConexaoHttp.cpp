#include "servidor/http/ConexaoHttp.h"

#include <QPointer>
#include <cstring>
#include <sys/socket.h>
#include <QTcpSocket>
#include <QUrl>

namespace {

QByteArray frase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

bool temToken(const QByteArray &lista, QByteArrayView token)
{
    for (const QByteArray &parte : lista.split(',')) {
        if (parte.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool tokenValido(QByteArrayView t)
{
    if (t.isEmpty())
        return false;
    for (char c : t) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    }
    return true;
}

} // namespace

ConexaoHttp::ConexaoHttp(QTcpSocket *socket, const LimitesHttp &limites, DespachanteHttp despachante,
                         QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_limites(limites)
    , m_despachante(std::move(despachante))
{
    m_socket->setParent(this);
    // While a request is being answered the socket is not read: its buffer stays bounded and
    // the client's sends stall in the kernel.
    m_socket->setReadBufferSize(m_limites.maxCabecalho + m_limites.maxCorpo);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConexaoHttp::timerVenceu);
    connect(m_socket, &QTcpSocket::readyRead, this, &ConexaoHttp::lerDados);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64) {
        m_ultimoProgresso.start();
        if (m_estado == Estado::Enviando)
            continuarFluxo();
        else if (m_estado == Estado::Fechando && m_socket->bytesToWrite() == 0)
            m_socket->disconnectFromHost();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &ConexaoHttp::fechar);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            fechar();
    });
    m_ultimoProgresso.start();
    atualizarTimer();
}

ConexaoHttp::~ConexaoHttp() = default;

void ConexaoHttp::abortar()
{
    fechar();
}

void ConexaoHttp::fechar()
{
    if (m_encerrada)
        return;
    m_encerrada = true;
    m_estado = Estado::Fechando;
    m_timer.stop();
    m_fluxo.reset();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    emit encerrada();
}

void ConexaoHttp::lerDados()
{
    if (m_estado != Estado::Aguardando)
        return;
    if (m_socket->bytesAvailable() > 0)
        m_buffer += m_socket->readAll();
    processarBuffer();
}

void ConexaoHttp::processarBuffer()
{
    if (m_dentroDoLaco)
        return;
    m_dentroDoLaco = true;
    while (m_estado == Estado::Aguardando && extrairRequisicao())
        despachar();
    m_dentroDoLaco = false;
    if (m_estado == Estado::Aguardando)
        atualizarTimer();
}

bool ConexaoHttp::extrairRequisicao()
{
    if (!m_requisicaoIniciada) {
        qsizetype i = 0;
        while (i < m_buffer.size() && (m_buffer[i] == '\r' || m_buffer[i] == '\n'))
            ++i;
        m_buffer.remove(0, i);
        if (m_buffer.isEmpty())
            return false;
        m_requisicaoIniciada = true;
        m_inicioRequisicao.start();
    }
    const qsizetype fim = m_buffer.indexOf("\r\n\r\n");
    if (fim < 0) {
        if (m_buffer.size() > m_limites.maxCabecalho)
            recusarEFechar(431, "Request Header Fields Too Large");
        return false;
    }
    if (fim + 4 > m_limites.maxCabecalho) {
        recusarEFechar(431, "Request Header Fields Too Large");
        return false;
    }
    const QList<QByteArray> linhas = m_buffer.left(fim).split('\n');
    RequisicaoHttp req;
    const QList<QByteArray> partes = linhas.first().trimmed().split(' ');
    if (partes.size() != 3 || !tokenValido(partes[0]) || partes[1].isEmpty()) {
        recusarEFechar(400, "Bad Request");
        return false;
    }
    if (!partes[2].startsWith("HTTP/1.")) {
        recusarEFechar(partes[2].startsWith("HTTP/") ? 505 : 400, "Bad Request");
        return false;
    }
    req.metodo = partes[0];
    req.versao = partes[2];
    QByteArray alvo = partes[1];
    if (!alvo.startsWith('/')) {
        // Absolute form ("http://host/path"): only the path and query count.
        const QUrl url(QString::fromLatin1(alvo));
        if (!url.isValid() || url.scheme().isEmpty()) {
            recusarEFechar(400, "Bad Request");
            return false;
        }
        alvo = url.path(QUrl::FullyEncoded).toLatin1();
        if (alvo.isEmpty())
            alvo = "/";
        if (url.hasQuery())
            alvo += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    const qsizetype interrogacao = alvo.indexOf('?');
    req.path = QString::fromLatin1(interrogacao < 0 ? alvo : alvo.left(interrogacao));
    req.query = interrogacao < 0 ? QString() : QString::fromLatin1(alvo.mid(interrogacao + 1));

    qint64 tamanhoCorpo = 0;
    bool temTamanho = false;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        QByteArray linha = linhas[i];
        if (linha.endsWith('\r'))
            linha.chop(1);
        const qsizetype doisPontos = linha.indexOf(':');
        if (doisPontos <= 0 || !tokenValido(QByteArrayView(linha).first(doisPontos))) {
            recusarEFechar(400, "Bad Request");
            return false;
        }
        const QByteArray nome = linha.left(doisPontos);
        const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
        if (nome.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            recusarEFechar(501, "Not Implemented");
            return false;
        }
        if (nome.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 n = valor.toLongLong(&ok);
            if (!ok || n < 0 || (temTamanho && n != tamanhoCorpo)) {
                recusarEFechar(400, "Bad Request");
                return false;
            }
            tamanhoCorpo = n;
            temTamanho = true;
        }
        req.cabecalhos.append({nome, valor});
    }
    if (tamanhoCorpo > m_limites.maxCorpo) {
        recusarEFechar(413, "Payload Too Large");
        return false;
    }
    if (m_buffer.size() < fim + 4 + tamanhoCorpo)
        return false; // body still arriving
    req.corpo = m_buffer.mid(fim + 4, tamanhoCorpo);
    m_buffer.remove(0, fim + 4 + tamanhoCorpo);

    const QByteArray conexao = [&] {
        QByteArray v;
        for (const auto &par : req.cabecalhos) {
            if (par.first.compare("Connection", Qt::CaseInsensitive) == 0)
                v += par.second + ',';
        }
        return v;
    }();
    if (req.versao == "HTTP/1.0")
        m_manterAberta = temToken(conexao, "keep-alive");
    else
        m_manterAberta = !temToken(conexao, "close");
    m_atual = std::move(req);
    m_requisicaoIniciada = false;
    return true;
}

void ConexaoHttp::despachar()
{
    m_estado = Estado::Processando;
    m_timer.stop();
    const quint64 seq = ++m_seq;
    QPointer<ConexaoHttp> eu(this);
    auto responder = [eu, seq](RespostaHttp resposta) {
        if (eu)
            eu->enviarResposta(seq, std::move(resposta));
    };
    m_despachante(m_atual, std::move(responder));
}

void ConexaoHttp::enviarResposta(quint64 seq, RespostaHttp resposta)
{
    if (seq != m_seq || m_estado != Estado::Processando)
        return;
    const bool head = m_atual.metodo.compare("HEAD", Qt::CaseInsensitive) == 0;
    const qint64 tamanho = resposta.fluxo ? resposta.fluxo->size() : resposta.corpo.size();
    QByteArray cabecalho = "HTTP/1.1 " + QByteArray::number(resposta.status) + ' ' + frase(resposta.status) + "\r\n";
    for (const auto &par : std::as_const(resposta.cabecalhos)) {
        if (par.first.compare("Content-Length", Qt::CaseInsensitive) == 0
            || par.first.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        cabecalho += par.first + ": " + par.second + "\r\n";
    }
    if (tamanho > 0 && !resposta.temCabecalho("Content-Type"))
        cabecalho += "Content-Type: text/plain; charset=utf-8\r\n";
    cabecalho += "Content-Length: " + QByteArray::number(tamanho) + "\r\n";
    if (!m_manterAberta)
        cabecalho += "Connection: close\r\n";
    cabecalho += "\r\n";
    m_ultimoProgresso.start();
    if (!head && resposta.fluxo && tamanho > 0) {
        enviarDireto(cabecalho);
        m_fluxo = std::move(resposta.fluxo);
        m_restante = tamanho;
        m_estado = Estado::Enviando;
        atualizarTimer();
        continuarFluxo();
        return;
    }
    // A small body rides in the same call; a large one (an image bundle) is not copied.
    constexpr qsizetype maxCorpoJunto = 64 * 1024;
    if (!head && resposta.corpo.size() <= maxCorpoJunto)
        cabecalho += resposta.corpo;
    enviarDireto(cabecalho);
    if (!head && resposta.corpo.size() > maxCorpoJunto)
        enviarDireto(resposta.corpo);
    terminarResposta();
}

void ConexaoHttp::enviarDireto(const QByteArray &dados)
{
    // With nothing queued, a small answer goes straight to the kernel in one call: Qt's
    // buffered write arms and disarms a write notifier per answer, which costs more than the
    // answer itself when every terminal polls the status. What the kernel does not take now,
    // and any failure, goes through the socket as usual.
    qsizetype enviados = 0;
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0 && m_socket->bytesToWrite() == 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const ssize_t n = ::send(int(fd), dados.constData(), size_t(dados.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            enviados = qsizetype(n);
    }
    if (enviados < dados.size())
        m_socket->write(dados.constData() + enviados, dados.size() - enviados);
}

void ConexaoHttp::continuarFluxo()
{
    while (m_estado == Estado::Enviando && m_restante > 0
           && m_socket->bytesToWrite() < m_limites.maxFilaEnvio) {
        const QByteArray bloco = m_fluxo->read(qMin(m_restante, m_limites.blocoEnvio));
        if (bloco.isEmpty()) {
            // The file shrank or failed while being sent: the announced length cannot be
            // honoured, so the client must see a cut connection.
            abortar();
            return;
        }
        m_restante -= bloco.size();
        m_socket->write(bloco);
    }
    if (m_estado == Estado::Enviando && m_restante == 0) {
        m_fluxo.reset();
        terminarResposta();
    }
}

void ConexaoHttp::terminarResposta()
{
    if (!m_manterAberta) {
        m_estado = Estado::Fechando;
        m_buffer.clear();
        atualizarTimer();
        if (m_socket->bytesToWrite() == 0)
            m_socket->disconnectFromHost();
        return;
    }
    m_estado = Estado::Aguardando;
    if (m_dentroDoLaco)
        return; // the parsing loop goes on with the next pipelined request
    lerDados();
}

void ConexaoHttp::recusarEFechar(int status, const QByteArray &texto)
{
    m_manterAberta = false;
    m_estado = Estado::Processando;
    m_atual = RequisicaoHttp();
    m_seq = m_seq + 1;
    RespostaHttp r;
    r.status = status;
    r.corpo = texto;
    enviarResposta(m_seq, std::move(r));
}

void ConexaoHttp::atualizarTimer()
{
    switch (m_estado) {
    case Estado::Aguardando:
        if (m_requisicaoIniciada)
            m_timer.start(qMax<qint64>(0, m_limites.msRequisicaoCompleta - m_inicioRequisicao.elapsed()));
        else
            m_timer.start(m_socket->bytesToWrite() > 0 ? m_limites.msSemProgresso : m_limites.msOcioso);
        break;
    case Estado::Enviando:
    case Estado::Fechando:
        m_timer.start(m_limites.msSemProgresso);
        break;
    case Estado::Processando:
        m_timer.stop();
        break;
    }
}

void ConexaoHttp::timerVenceu()
{
    // A queued answer that the client is still reading is not idle: wait for the progress limit.
    const bool enviando = m_estado == Estado::Enviando || m_socket->bytesToWrite() > 0;
    if (enviando && m_ultimoProgresso.elapsed() < m_limites.msSemProgresso) {
        m_timer.start(int(m_limites.msSemProgresso - m_ultimoProgresso.elapsed()));
        return;
    }
    if (m_estado == Estado::Processando)
        return;
    if (m_estado == Estado::Aguardando && !m_requisicaoIniciada) {
        // Idle: close gracefully, so the end of an answer still in the kernel's buffers reaches
        // a slow client instead of being discarded by a reset.
        m_estado = Estado::Fechando;
        atualizarTimer();
        m_socket->disconnectFromHost();
        return;
    }
    abortar();
}
