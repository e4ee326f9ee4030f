/*
 * Decides whether answers already in the kernel reached the client, by watching a duplicate of the
 * connection's descriptor. adicionar queues a callback and starts the checks; verificar samples
 * the TCP state and the send queue, marks entries as acknowledged when the queue is empty, and
 * re-arms itself by timer. novaRequisicao, conexaoEncerrada and desistir feed in what happens
 * outside. Outcomes go through concluir, which calls the callbacks and, once no entry is left,
 * closes the descriptor and schedules the object's deletion.
 */
#include "servidor/http/ConfirmacaoEntrega.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

ConfirmacaoEntrega::ConfirmacaoEntrega(qintptr descritor, const LimitesHttp &limites, QObject *parent)
    : QObject(parent)
    , m_limites(limites)
{
    // When duplication fails m_fd stays negative, and adicionar then fails the answer at once.
    if (descritor >= 0)
        m_fd = ::fcntl(int(descritor), F_DUPFD_CLOEXEC, 0);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConfirmacaoEntrega::verificar);
}

ConfirmacaoEntrega::~ConfirmacaoEntrega()
{
    // The list is emptied before the callbacks run, so one that asks pendente() finds nothing
    // left.
    for (Pendente &p : std::exchange(m_pendentes, {}))
        p.aoConcluir(false);
    if (m_fd >= 0)
        ::close(m_fd);
}

void ConfirmacaoEntrega::adicionar(std::function<void(bool)> aoConcluir)
{
    if (m_resolvida) {
        aoConcluir(false);
        return;
    }
    m_pendentes.append({std::move(aoConcluir), false});
    if (m_fd < 0) {
        concluir(false, true); // without a descriptor to watch, nothing can be confirmed
        return;
    }
    // -1 makes verificar restart the progress clock for the new bytes, whatever the queue held
    // before.
    m_ultimaFila = -1;
    m_intervalo = 10;
    verificar();
}

void ConfirmacaoEntrega::novaRequisicao()
{
    if (m_resolvida)
        return;
    // A client may send its next request before taking the whole answer, so the request alone
    // proves nothing: entries not marked by an empty queue stay pending.
    if (fila() == 0) {
        for (Pendente &p : m_pendentes)
            p.reconhecida = true;
    }
    concluir(true, false);
}

void ConfirmacaoEntrega::conexaoEncerrada(Fim fim)
{
    if (m_resolvida)
        return;
    switch (fim) {
    case Fim::Cortada:
        concluir(false, true);
        return;
    case Fim::PeloCliente:
        // We have sent no FIN: after the client's FIN the socket waits in CLOSE_WAIT, after a
        // reset it is closed.
        m_modo = Modo::ClienteFechou;
        if (estadoTcp() != TCP_CLOSE_WAIT) {
            concluir(false, true);
            return;
        }
        break;
    case Fim::FechadaPorNos:
        // The HTTP layer's descriptor is closed; the FIN goes out here, after the queued bytes.
        ::shutdown(m_fd, SHUT_WR);
        m_modo = Modo::FimEnviado;
        m_ultimaFila = -1;
        m_intervalo = 10;
        break;
    }
    verificar();
}

void ConfirmacaoEntrega::desistir()
{
    concluir(false, true);
}

qint64 ConfirmacaoEntrega::fila() const
{
    int n = 0;
    if (m_fd < 0 || ::ioctl(m_fd, SIOCOUTQ, &n) != 0)
        return -1;
    return n;
}

int ConfirmacaoEntrega::estadoTcp() const
{
    tcp_info info{};
    socklen_t tamanho = sizeof info;
    if (m_fd < 0 || ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &tamanho) != 0)
        return -1;
    return info.tcpi_state;
}

bool ConfirmacaoEntrega::lerFim()
{
    char descarte[4096];
    // The end of the stream shows only after unread data is taken. One call reads at most 16
    // blocks of 4096 bytes (64 KiB), so a client that keeps sending cannot hold the event loop;
    // the next poll goes on.
    for (int i = 0; i < 16; ++i) {
        const ssize_t n = ::recv(m_fd, descarte, sizeof descarte, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0) {
            m_eof = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

void ConfirmacaoEntrega::verificar()
{
    if (m_resolvida)
        return;
    // This comes before the state check: after both FINs the socket may reach TCP_CLOSE normally,
    // and only m_eof tells that from a reset.
    if (m_modo == Modo::FimEnviado && !lerFim()) {
        concluir(false, true);
        return;
    }
    const int estado = estadoTcp();
    const qint64 f = fila();
    // A reset (the client closed with bytes unread, or went away), or a descriptor we cannot read.
    if (f < 0 || estado < 0 || (estado == TCP_CLOSE && !m_eof)) {
        concluir(false, true);
        return;
    }
    if (m_ultimaFila < 0 || f < m_ultimaFila)
        m_progresso.start();
    m_ultimaFila = f;
    if (f == 0) {
        // The quiet time restarts when another answer becomes acknowledged. With 2000 ms and no
        // other event, answers acknowledged at 0 and at 1500 ms are both confirmed at 3500 ms.
        bool novas = false;
        for (Pendente &p : m_pendentes) {
            novas = novas || !p.reconhecida;
            p.reconhecida = true;
        }
        if (novas)
            m_silencio.start();
    }
    const bool emOrdem = m_eof || (m_modo == Modo::ClienteFechou && f == 0);
    const qint64 restoSilencio = m_silencio.isValid() ? m_limites.msSilencioEntrega - m_silencio.elapsed()
                                                      : m_limites.msSilencioEntrega;
    const qint64 restoProgresso = m_limites.msSemProgresso - m_progresso.elapsed();
    const bool parada = f > 0 && restoProgresso <= 0;
    // One call can do both: confirm acknowledged entries whose quiet time is over and fail the
    // others because of a stall.
    if (emOrdem || restoSilencio <= 0 || parada)
        concluir(emOrdem || restoSilencio <= 0, parada);
    // concluir may have closed the descriptor; the members are still readable because deletion is
    // deferred.
    if (m_resolvida)
        return;
    // While the HTTP layer holds the connection it reports how it ends; only the quiet time is
    // awaited then. Otherwise the descriptor is polled, more slowly as time goes by.
    qint64 proxima = restoSilencio;
    if (m_modo != Modo::Viva || f > 0) {
        // Successive polls wait at most 10, 20, 40, 80, 160 and then 200 ms.
        proxima = qMin<qint64>(proxima, m_intervalo);
        m_intervalo = qMin(m_intervalo * 2, 200);
    }
    if (f > 0)
        proxima = qMin(proxima, restoProgresso);
    m_timer.start(int(std::clamp<qint64>(proxima, 1, m_limites.msSemProgresso)));
}

void ConfirmacaoEntrega::concluir(bool confirmarReconhecidas, bool falharResto)
{
    QList<QPair<std::function<void(bool)>, bool>> chamadas;
    for (qsizetype i = 0; i < m_pendentes.size();) {
        Pendente &p = m_pendentes[i];
        // falharResto without confirmarReconhecidas fails acknowledged entries too, which is how a
        // cut or reset connection discards them.
        if ((p.reconhecida && confirmarReconhecidas) || falharResto) {
            chamadas.append({std::move(p.aoConcluir), p.reconhecida && confirmarReconhecidas});
            m_pendentes.removeAt(i);
        } else {
            ++i;
        }
    }
    // An empty list resolves the object even when this call settled nothing. The callbacks run
    // after the state is updated, so one that calls adicionar again finds a resolved object and
    // gets false.
    const bool agora = m_pendentes.isEmpty() && !m_resolvida;
    if (agora) {
        m_resolvida = true;
        m_timer.stop();
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    for (auto &[chamada, entregue] : chamadas)
        chamada(entregue);
    if (agora) {
        emit resolvida();
        deleteLater();
    }
}
