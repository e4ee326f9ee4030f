#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include <exception>
#include <optional>

// Awaits every future in start order, even after one failed (workers hold pointers to the
// caller's receiver, so none may outlive it), then rethrows the first failure.
template <typename T> QCoro::Task<> aguardarTodos(QList<QFuture<T>> futuros)
{
    std::exception_ptr primeiraFalha;
    for (auto &futuro : futuros) {
        try {
            co_await futuro;
        } catch (...) {
            if (!primeiraFalha)
                primeiraFalha = std::current_exception();
        }
    }
    if (primeiraFalha)
        std::rethrow_exception(primeiraFalha);
}

// Resumes once every message already queued for the receiver has been handled: a worker that
// finished may still have messages waiting behind the one that woke us.
inline QCoro::Task<> esvaziarMensagens(QObject *receptor)
{
    QPromise<void> promessa;
    QFuture<void> futuro = promessa.future();
    promessa.start();
    QMetaObject::invokeMethod(
        receptor, [&promessa]() { promessa.finish(); }, Qt::QueuedConnection);
    co_await futuro;
}

namespace detalhe {
template <typename T>
QCoro::Task<> guardarResultado(QCoro::Task<T> tarefa, std::optional<T> &resultado, std::exception_ptr &falha,
                               QEventLoop &laco, bool &terminou)
{
    try {
        resultado.emplace(co_await std::move(tarefa));
    } catch (...) {
        falha = std::current_exception();
    }
    terminou = true;
    laco.quit();
}
inline QCoro::Task<> guardarFim(QCoro::Task<> tarefa, std::exception_ptr &falha, QEventLoop &laco,
                                bool &terminou)
{
    try {
        co_await std::move(tarefa);
    } catch (...) {
        falha = std::current_exception();
    }
    terminou = true;
    laco.quit();
}
} // namespace detalhe

// Runs a task to its end in a nested event loop (command line and tests) and rethrows its
// failure, which QCoro::waitFor would swallow.
template <typename T> T executarAteFim(QCoro::Task<T> tarefa)
{
    QEventLoop laco;
    std::exception_ptr falha;
    bool terminou = false;
    if constexpr (std::is_void_v<T>) {
        auto t = detalhe::guardarFim(std::move(tarefa), falha, laco, terminou);
        if (!terminou)
            laco.exec();
        if (falha)
            std::rethrow_exception(falha);
    } else {
        std::optional<T> resultado;
        auto t = detalhe::guardarResultado(std::move(tarefa), resultado, falha, laco, terminou);
        if (!terminou)
            laco.exec();
        if (falha)
            std::rethrow_exception(falha);
        return std::move(*resultado);
    }
}
