/*
 * Runs database writes immediately when it can and, in no-wait mode, keeps those that meet a lock
 * in a queue retried by a timer on the main thread. escrever answers a finished future for a
 * completed write, or one that tentarPendentes finishes later. The front item leaves the queue
 * only once it has succeeded or failed for a reason other than a lock, which preserves the order.
 * descarregar empties the queue within a time limit.
 */
#include "db/FilaEscrita.h"

#include "base/fioPrincipal.h"
#include "db/DbCore.h"
#include "logs/loggers.h"

#include <QDeadlineTimer>
#include <QPromise>

namespace {
// How often kept writes are tried again. Each try fails at once while the lock is held, so the
// loop pays microseconds per try.
constexpr int kIntervaloTentativaMs = 20;

// Separates the one failure worth retrying from those that would repeat.
bool falhaOcupado(const std::exception &falha)
{
    auto *banco = dynamic_cast<const FalhaBanco *>(&falha);
    return banco && banco->ocupado();
}
} // namespace

FilaEscrita &FilaEscrita::instancia()
{
    static FilaEscrita *unica = (AFIRMAR_FIO_PRINCIPAL(), new FilaEscrita);
    return *unica;
}

FilaEscrita::FilaEscrita()
{
    // Each round arms the next only after it ends, so the timer stops by itself once the queue is
    // empty.
    m_tentativa.setSingleShot(true);
    m_tentativa.setInterval(kIntervaloTentativaMs);
    connect(&m_tentativa, &QTimer::timeout, this, [this] {
        tentarPendentes();
        agendar();
    });
}

void FilaEscrita::setSemEspera(bool semEspera)
{
    AFIRMAR_FIO_PRINCIPAL();
    m_semEspera = semEspera;
    // Without waiting, SQLite's timeout becomes 0 and a lock fails at once instead of holding up
    // the event loop.
    DbCore::instance().setEsperaOcupado(!semEspera);
}

QFuture<void> FilaEscrita::escrever(const QString &textoFalha, std::function<void()> escrita)
{
    AFIRMAR_FIO_PRINCIPAL();
    // Kept writes go first: a later write never overtakes an earlier one.
    if (m_itens.empty() || !m_semEspera) {
        try {
            escrita();
            return QtFuture::makeReadyFuture();
        } catch (const std::exception &falha) {
            // Only a busy failure in no-wait mode falls through to the queue. The same function
            // then runs again from its start, so it has to bear repetition.
            if (!m_semEspera || !falhaOcupado(falha))
                throw;
        }
    }
    // Checked before adding, so a refused write is not kept and its caller learns of it by
    // exception.
    if (pendentes() >= kLimitePendentes)
        throw FalhaBanco(QStringLiteral("Banco de dados ocupado há muito tempo; %1 gravações aguardando.")
                             .arg(pendentes()));
    if (m_itens.empty())
        loggerBanco().w(QStringLiteral("Banco de dados ocupado; gravações aguardando."));
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    QFuture<void> futuro = promessa->future();
    m_itens.push_back(Item{textoFalha, std::move(escrita), std::move(promessa)});
    emit pendentesAlterado(pendentes());
    agendar();
    return futuro;
}

bool FilaEscrita::tentarPendentes()
{
    const qsizetype antes = pendentes();
    bool livre = true;
    while (!m_itens.empty()) {
        Item &item = m_itens.front();
        try {
            item.escrita();
        } catch (const std::exception &falha) {
            // Stops at the first busy item and leaves it in front; trying the ones behind it could
            // apply them out of order.
            if (falhaOcupado(falha)) {
                livre = false;
                break;
            }
            logger().e(item.textoFalha, textoDaFalha(falha));
            // Retrying would not help here, so the error goes to whoever holds the future and the
            // item is removed, letting the rest proceed.
            item.promessa->setException(std::current_exception());
        }
        item.promessa->finish();
        m_itens.pop_front();
    }
    if (pendentes() != antes) {
        if (m_itens.empty())
            loggerBanco().i(QStringLiteral("Gravações pendentes concluídas."));
        emit pendentesAlterado(pendentes());
    }
    return livre;
}

void FilaEscrita::agendar()
{
    // The retry timer belongs to the loop: a write kept from another thread would never be
    // retried, so that call is a fault, not something to skip.
    AFIRMAR_FIO_PRINCIPAL();
    if (!m_itens.empty() && !m_tentativa.isActive())
        m_tentativa.start();
}

bool FilaEscrita::descarregar(int limiteMs)
{
    AFIRMAR_FIO_PRINCIPAL();
    // These run before the emptiness check, so writes they add are drained too.
    for (const auto &antes : m_antesDeDescarregar)
        antes();
    if (m_itens.empty())
        return true;
    const QDeadlineTimer prazo(limiteMs);
    while (!m_itens.empty() && !prazo.hasExpired()) {
        // The time left becomes SQLite's lock wait: with a limit of 3000 ms and 1000 spent, the
        // next round waits up to 2000 per statement. The floor of 1 avoids 0, which would mean no
        // waiting.
        DbCore::instance().setTempoEsperaOcupado(int(qMax<qint64>(1, prazo.remainingTime())));
        tentarPendentes();
    }
    // Puts back the timeout of the current mode, which the loop above replaced.
    DbCore::instance().setEsperaOcupado(!m_semEspera);
    if (!m_itens.empty())
        logger().e(QStringLiteral("Banco de dados ocupado: %1 gravação(ões) não puderam ser feitas.")
                       .arg(pendentes()));
    return m_itens.empty();
}
