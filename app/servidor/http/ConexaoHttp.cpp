#include "servidor/http/ConexaoHttp.h"

#include "servidor/http/ConfirmacaoEntrega.h"

#include <QTcpSocket>

#include <algorithm>
#include <limits>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <utility>

namespace {

QByteArray frase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

// Answers that never carry a body (RFC 9110, 6.4.1).
bool semCorpo(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

ConexaoHttp::ConexaoHttp(QTcpSocket *socket, const QString &origem, const LimitesHttp &limites,
                         std::shared_ptr<const ManipuladoresHttp> manipuladores, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_limites(limites)
    , m_manipuladores(std::move(manipuladores))
    , m_origem(origem)
{
    m_socket->setParent(this);
    // While a request is being answered the socket is not read: its buffer stays bounded and
    // the client's sends stall in the kernel.
    m_socket->setReadBufferSize(m_limites.maxCabecalho + m_limites.maxCorpo);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConexaoHttp::timerVenceu);
    connect(m_socket, &QTcpSocket::readyRead, this, &ConexaoHttp::lerDados);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ConexaoHttp::escritos);
    connect(m_socket, &QTcpSocket::disconnected, this, &ConexaoHttp::fechar);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            fechar();
    });
    m_ultimoProgresso.start();
    m_ociosaDesde.start();
    atualizarTimer();
}

ConexaoHttp::~ConexaoHttp() = default;

void ConexaoHttp::abortar()
{
    m_cortada = true;
    fechar();
}

void ConexaoHttp::fecharPorNos()
{
    m_fechandoPorNos = true;
    m_socket->disconnectFromHost();
}

void ConexaoHttp::fecharOciosa()
{
    if (m_encerrada)
        return;
    m_estado = Estado::Fechando;
    fecharPorNos();
    // Nothing is queued, so the socket closes at once; if it did not, drop it.
    if (!m_encerrada)
        fechar();
}

std::optional<qint64> ConexaoHttp::msOciosa() const
{
    // Idle means kept alive after an answer. A new connection that has sent nothing yet is a
    // client about to send its request: it counts as reading its head, since it was accepted.
    if (m_encerrada || m_estado != Estado::Aguardando || m_seq == 0 || m_requisicaoIniciada ||
        !m_buffer.isEmpty() || m_socket->bytesToWrite() > 0 || m_socket->bytesAvailable() > 0)
        return std::nullopt;
    return m_ociosaDesde.elapsed();
}

std::optional<qint64> ConexaoHttp::msLendoCabecalho() const
{
    if (m_encerrada || m_estado != Estado::Aguardando ||
        (m_requisicaoIniciada && m_analise.cabecalhoCompleto()))
        return std::nullopt;
    if (m_requisicaoIniciada)
        return m_inicioRequisicao.elapsed();
    if (m_seq == 0)
        return m_ociosaDesde.elapsed();
    return std::nullopt;
}

std::optional<ConexaoHttp::Download> ConexaoHttp::download() const
{
    if (m_encerrada || m_estado != Estado::Enviando)
        return std::nullopt;
    const qint64 agora = m_inicioDownload.elapsed();
    Download d;
    d.msDecorridos = agora;
    // Nothing taken by the kernel for a whole window: the client took nothing either.
    if (agora - m_ultimaEscritaMs >= m_limites.msJanelaTaxa)
        return d;
    // Else the bytes the client acknowledged since the latest mark at least a window old (or
    // since the start): what sits in the kernel's buffers is not the client's rate.
    Marco base = m_marco;
    if (agora - m_marco.ms < m_limites.msJanelaTaxa && m_marcoAnterior)
        base = *m_marcoAnterior;
    d.bytesPorSegundo =
        qMax<qint64>(0, bytesReconhecidos() - base.bytes) * 1000 / qMax<qint64>(1, agora - base.ms);
    return d;
}

qint64 ConexaoHttp::bytesReconhecidos() const
{
    int fila = 0;
    const qintptr fd = m_socket->socketDescriptor();
    if (fd < 0 || ::ioctl(int(fd), SIOCOUTQ, &fila) != 0)
        fila = 0;
    return m_escritos - fila;
}

void ConexaoHttp::atualizarMarcos()
{
    const qint64 agora = m_inicioDownload.elapsed();
    m_ultimaEscritaMs = agora;
    if (agora - m_marco.ms >= m_limites.msJanelaTaxa) {
        m_marcoAnterior = m_marco;
        m_marco = {agora, bytesReconhecidos()};
    }
}

void ConexaoHttp::fechar()
{
    if (m_encerrada)
        return;
    m_encerrada = true;
    m_estado = Estado::Fechando;
    m_timer.stop();
    m_fluxo.reset();
    if (m_conclusaoFluxo)
        std::exchange(m_conclusaoFluxo, nullptr)(false);
    for (auto &pendente : std::exchange(m_conclusoes, {}))
        pendente.second(false);
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    if (ConfirmacaoEntrega *confirmacao = m_confirmacao.data(); confirmacao && !confirmacao->encerrada()) {
        m_confirmacao.clear();
        // It outlives the connection: how the connection ends decides, and may take a while.
        confirmacao->setParent(parent());
        confirmacao->conexaoEncerrada(m_cortada          ? ConfirmacaoEntrega::Fim::Cortada
                                      : m_fechandoPorNos ? ConfirmacaoEntrega::Fim::FechadaPorNos
                                                         : ConfirmacaoEntrega::Fim::PeloCliente);
        if (!confirmacao->encerrada())
            emit confirmacaoSolta(confirmacao);
    }
    emit encerrada();
}

bool ConexaoHttp::filaCheia() const
{
    return m_socket->bytesToWrite() >= m_limites.maxFilaEnvio;
}

void ConexaoHttp::lerDados()
{
    if (m_descartando) {
        m_socket->readAll();
        return;
    }
    // Not while an answer is being made or too much of the earlier ones waits for the client:
    // the client's further requests stay in the kernel and its sends stall.
    if (m_estado != Estado::Aguardando || filaCheia())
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
    // Requests are taken from an offset and the buffer is shortened once at the end: removing
    // each pipelined request from the front would move the whole buffer per request.
    qsizetype lido = 0;
    while (m_estado == Estado::Aguardando && !filaCheia()) {
        if (!m_requisicaoIniciada) {
            // Blank lines between requests are tolerated and do not start one.
            while (lido < m_buffer.size() && (m_buffer[lido] == '\r' || m_buffer[lido] == '\n'))
                ++lido;
            if (lido == m_buffer.size())
                break;
            m_requisicaoIniciada = true;
            m_continuarEnviado = false;
            m_analise = EstadoAnalise();
            m_inicioRequisicao.start();
            // The client went on after its last answer: that answer reached it cleanly.
            if (m_confirmacao)
                m_confirmacao->novaRequisicao();
        }
        // The state's positions count from `lido`, where this request starts; the buffer is
        // shortened by `lido` below, so the next call starts from the same byte.
        ResultadoAnalise r = continuarAnalise(QByteArrayView(m_buffer).sliced(lido), m_analise, m_limites);
        if (r.tipo == ResultadoAnalise::Tipo::Erro) {
            recusarEFechar(r.status, r.motivo);
            break;
        }
        if (r.tipo == ResultadoAnalise::Tipo::Incompleta) {
            if (r.cabecalhoCompleto && r.esperaContinuar && !m_continuarEnviado) {
                m_continuarEnviado = true;
                const auto &aceita = m_manipuladores->aceitaCorpo;
                if (aceita && !aceita(m_analise.requisicao)) {
                    // The final answer now, without the body; as the body is never read, the
                    // connection closes after the answer.
                    lido = m_buffer.size();
                    m_descartarAoFechar = true;
                    m_atual = std::move(m_analise.requisicao);
                    despachar(false);
                    continue;
                }
                enviarDireto("HTTP/1.1 100 Continue\r\n\r\n");
            }
            break;
        }
        lido += r.tamanhoQuadro;
        m_atual = std::move(r.requisicao);
        despachar(r.manterAberta);
    }
    m_buffer.remove(0, qMin(lido, m_buffer.size()));
    m_dentroDoLaco = false;
    if (m_estado == Estado::Aguardando)
        atualizarTimer();
}

void ConexaoHttp::despachar(bool manterAberta)
{
    m_manterAberta = manterAberta;
    m_requisicaoIniciada = false;
    m_estado = Estado::Processando;
    m_timer.stop();
    const quint64 seq = ++m_seq;
    QPointer<ConexaoHttp> eu(this);
    auto responder = [eu, seq](RespostaHttp resposta) {
        if (eu)
            eu->enviarResposta(seq, std::move(resposta));
        else if (resposta.aoConcluir)
            resposta.aoConcluir(false); // the connection is gone
    };
    m_atual.origem = m_origem;
    m_manipuladores->despachar(m_atual, std::move(responder));
}

void ConexaoHttp::enviarResposta(quint64 seq, RespostaHttp resposta)
{
    if (seq != m_seq || m_estado != Estado::Processando) {
        if (resposta.aoConcluir)
            resposta.aoConcluir(false);
        return;
    }
    const bool head = m_atual.metodo.compare("HEAD", Qt::CaseInsensitive) == 0;
    const bool vazia = semCorpo(resposta.status);
    const qint64 tamanho = vazia                        ? 0
                           : !resposta.fluxo            ? resposta.corpo.size()
                           : resposta.tamanhoFluxo >= 0 ? resposta.tamanhoFluxo
                                                        : resposta.fluxo->size() - resposta.fluxo->pos();
    QByteArray cabecalho =
        "HTTP/1.1 " + QByteArray::number(resposta.status) + ' ' + frase(resposta.status) + "\r\n";
    for (const auto &par : std::as_const(resposta.cabecalhos)) {
        if (par.first.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
            par.first.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        cabecalho += par.first + ": " + par.second + "\r\n";
    }
    if (!vazia) {
        if (tamanho > 0 && !resposta.temCabecalho("Content-Type"))
            cabecalho += "Content-Type: text/plain; charset=utf-8\r\n";
        cabecalho += "Content-Length: " + QByteArray::number(tamanho) + "\r\n";
    }
    if (!m_manterAberta)
        cabecalho += "Connection: close\r\n";
    else if (m_atual.versao == "HTTP/1.0")
        cabecalho += "Connection: keep-alive\r\n"; // it asked; without this it would wait for a close
    cabecalho += "\r\n";
    m_ultimoProgresso.start();
    if (!head && resposta.fluxo && tamanho > 0) {
        enviarDireto(cabecalho);
        m_fluxo = std::move(resposta.fluxo);
        m_restante = tamanho;
        m_conclusaoFluxo = std::move(resposta.aoConcluir);
        m_estado = Estado::Enviando;
        m_inicioDownload.start();
        m_marco = {0, bytesReconhecidos()};
        m_marcoAnterior.reset();
        m_ultimaEscritaMs = 0;
        atualizarTimer();
        continuarFluxo();
        return;
    }
    // A small body rides in the same call; a large one (an image bundle) is not copied.
    constexpr qsizetype maxCorpoJunto = 64 * 1024;
    const bool comCorpo = !head && !vazia;
    if (comCorpo && resposta.corpo.size() <= maxCorpoJunto)
        cabecalho += resposta.corpo;
    enviarDireto(cabecalho);
    if (comCorpo && resposta.corpo.size() > maxCorpoJunto)
        escrever(resposta.corpo);
    terminarResposta(std::move(resposta.aoConcluir));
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
        const ssize_t n =
            ::send(int(fd), dados.constData(), size_t(dados.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            enviados = qsizetype(n);
    }
    m_enfileirados += enviados;
    m_escritos += enviados;
    if (enviados < dados.size()) {
        m_enfileirados += dados.size() - enviados;
        m_socket->write(dados.constData() + enviados, dados.size() - enviados);
    }
}

void ConexaoHttp::escrever(const QByteArray &dados)
{
    m_enfileirados += dados.size();
    m_socket->write(dados);
}

void ConexaoHttp::continuarFluxo()
{
    // A small queue per download: hundreds of slow clients must not pin a megabyte each.
    while (m_estado == Estado::Enviando && m_restante > 0 &&
           m_socket->bytesToWrite() < m_limites.maxFilaArquivo) {
        const QByteArray bloco = m_fluxo->read(qMin(m_restante, m_limites.blocoEnvio));
        if (bloco.isEmpty()) {
            // The file shrank or failed while being sent: the announced length cannot be
            // honoured, so the client must see a cut connection.
            abortar();
            return;
        }
        m_restante -= bloco.size();
        escrever(bloco);
    }
    if (m_estado == Estado::Enviando && m_restante == 0) {
        m_fluxo.reset();
        terminarResposta(std::exchange(m_conclusaoFluxo, nullptr));
    }
}

void ConexaoHttp::escritos(qint64 bytes)
{
    m_ultimoProgresso.start();
    m_escritos += bytes;
    while (!m_conclusoes.isEmpty() && m_conclusoes.first().first <= m_escritos)
        entregueAoKernel(m_conclusoes.takeFirst().second);
    switch (m_estado) {
    case Estado::Enviando:
        atualizarMarcos();
        continuarFluxo();
        break;
    case Estado::Fechando:
        if (m_socket->bytesToWrite() == 0 && !m_descartando)
            encerrarEscrita();
        break;
    case Estado::Aguardando:
        // The client took enough of the queued answers: go on with its next requests.
        if (!filaCheia())
            lerDados();
        break;
    case Estado::Processando:
        break;
    }
}

void ConexaoHttp::terminarResposta(std::function<void(bool)> aoConcluir)
{
    if (aoConcluir) {
        if (m_escritos >= m_enfileirados)
            entregueAoKernel(std::move(aoConcluir));
        else
            m_conclusoes.append({m_enfileirados, std::move(aoConcluir)});
    }
    if (!m_manterAberta) {
        m_estado = Estado::Fechando;
        m_buffer.clear();
        atualizarTimer();
        if (m_socket->bytesToWrite() == 0)
            encerrarEscrita();
        return;
    }
    m_estado = Estado::Aguardando;
    m_ociosaDesde.start();
    if (m_dentroDoLaco)
        return; // the parsing loop goes on with the next pipelined request
    lerDados();
    if (m_estado == Estado::Aguardando)
        atualizarTimer();
}

void ConexaoHttp::entregueAoKernel(std::function<void(bool)> aoConcluir)
{
    if (!m_confirmacao || m_confirmacao->encerrada())
        m_confirmacao = new ConfirmacaoEntrega(m_socket->socketDescriptor(), m_limites, this);
    m_confirmacao->adicionar(std::move(aoConcluir));
}

void ConexaoHttp::encerrarEscrita()
{
    if (!m_descartarAoFechar) {
        fecharPorNos();
        return;
    }
    // The client may still be sending the request that was refused. Closing now would make
    // the kernel answer those bytes with a reset, which can destroy the answer before the
    // client reads it: send the end of stream, and read and drop what still comes for a while.
    m_descartando = true;
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0)
        ::shutdown(int(fd), SHUT_WR);
    m_socket->readAll();
    m_timer.start(m_limites.msDescarte);
}

void ConexaoHttp::recusarEFechar(int status, const QString &motivo)
{
    m_descartarAoFechar = true;
    if (m_manipuladores->recusada)
        m_manipuladores->recusada(status, motivo, m_origem);
    m_atual = RequisicaoHttp();
    m_manterAberta = false;
    m_estado = Estado::Processando;
    m_seq = m_seq + 1;
    // 505 has always carried this body; the terminals' answers stay as they were.
    const QByteArray corpo = status == 505 ? QByteArray("Bad Request") : frase(status);
    enviarResposta(m_seq, RespostaHttp::texto(status, QString::fromLatin1(corpo)));
}

void ConexaoHttp::atualizarTimer()
{
    if (m_descartando)
        return;
    if (m_encerrada || m_estado == Estado::Processando) {
        m_timer.stop();
        return;
    }
    // The nearest of the deadlines that apply now.
    qint64 prazo = std::numeric_limits<qint64>::max();
    const bool fila = m_estado == Estado::Enviando || m_socket->bytesToWrite() > 0;
    if (fila || m_estado == Estado::Fechando)
        prazo = m_limites.msSemProgresso - m_ultimoProgresso.elapsed();
    if (m_estado == Estado::Aguardando) {
        if (m_requisicaoIniciada)
            prazo = qMin(prazo, m_limites.msRequisicaoCompleta - m_inicioRequisicao.elapsed());
        else if (!fila)
            prazo = qMin(prazo, m_limites.msOcioso - m_ociosaDesde.elapsed());
    }
    m_timer.start(int(std::clamp<qint64>(prazo, 0, std::numeric_limits<int>::max())));
}

void ConexaoHttp::timerVenceu()
{
    if (m_descartando) {
        abortar();
        return;
    }
    if (m_encerrada || m_estado == Estado::Processando)
        return;
    const bool fila = m_estado == Estado::Enviando || m_socket->bytesToWrite() > 0;
    if ((fila || m_estado == Estado::Fechando) && m_ultimoProgresso.elapsed() >= m_limites.msSemProgresso) {
        abortar(); // the client stopped taking its answers
        return;
    }
    if (m_estado == Estado::Aguardando) {
        if (m_requisicaoIniciada && m_inicioRequisicao.elapsed() >= m_limites.msRequisicaoCompleta) {
            abortar();
            return;
        }
        if (!m_requisicaoIniciada && !fila && m_ociosaDesde.elapsed() >= m_limites.msOcioso) {
            // Idle: close gracefully, so the end of an answer still in the kernel's buffers
            // reaches a slow client instead of being discarded by a reset.
            m_estado = Estado::Fechando;
            atualizarTimer();
            fecharPorNos();
            return;
        }
    }
    atualizarTimer();
}
