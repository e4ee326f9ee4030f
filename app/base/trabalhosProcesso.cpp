/*
 * Counts detached coroutines and remembers registered thread pools, so that a process can wait for
 * both before it ends. The event loop runs first, since a detached task may queue pool work until
 * its last step; the pools are waited for after it.
 */
#include "base/trabalhosProcesso.h"

#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

int g_destacadas = 0;

// Weak pointers: a pool destroyed before the wait reads as null and is skipped.
QList<QPointer<QThreadPool>> &pools()
{
    static QList<QPointer<QThreadPool>> lista;
    return lista;
}

QCoro::Task<> acompanhar(QCoro::Task<> tarefa)
{
    ++g_destacadas;
    try {
        co_await std::move(tarefa);
    } catch (...) {
        // The task reports its own failures; a detached one has nobody else to tell.
    }
    --g_destacadas;
}

void esperarPools(bool descartarFila)
{
    QList<QThreadPool *> todos{QThreadPool::globalInstance()};
    for (const auto &pool : std::as_const(pools())) {
        if (pool)
            todos << pool.data();
    }
    for (QThreadPool *pool : todos) {
        if (descartarFila)
            pool->clear();
        pool->waitForDone();
    }
}

} // namespace

void destacarTarefa(QCoro::Task<> tarefa)
{
    acompanhar(std::move(tarefa));
}

int tarefasDestacadas()
{
    return g_destacadas;
}

QThreadPool *registrarPool(QThreadPool *pool)
{
    pools() << QPointer<QThreadPool>(pool);
    return pool;
}

void aguardarTrabalhosDoProcesso()
{
    if (g_destacadas > 0) {
        QEventLoop laco;
        // Nothing signals that the count reached zero, so the loop looks every 5 ms.
        QTimer verificar;
        QObject::connect(&verificar, &QTimer::timeout, &laco, [&laco] {
            if (g_destacadas == 0)
                laco.quit();
        });
        verificar.start(5);
        laco.exec();
    }
    esperarPools(false);
}

void encerrarTrabalhosDoProcesso()
{
    esperarPools(true);
}
