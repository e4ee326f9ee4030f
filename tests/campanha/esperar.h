#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

// QCoro::waitFor never returns when the task throws (the nested loop is never quit), so tests
// wait through a wrapper that catches and rethrows the failure after the loop.
namespace detail_esperar {

template <typename T> QCoro::Task<std::optional<T>> segurar(QCoro::Task<T> tarefa, std::exception_ptr *falha)
{
    try {
        co_return co_await tarefa;
    } catch (...) {
        *falha = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> segurar(QCoro::Task<> tarefa, std::exception_ptr *falha)
{
    try {
        co_await tarefa;
    } catch (...) {
        *falha = std::current_exception();
    }
    co_return true;
}

} // namespace detail_esperar

template <typename T> T esperar(QCoro::Task<T> &&tarefa)
{
    std::exception_ptr falha;
    auto resultado = QCoro::waitFor(detail_esperar::segurar(std::move(tarefa), &falha));
    if (falha)
        std::rethrow_exception(falha);
    if constexpr (!std::is_void_v<T>)
        return std::move(*resultado);
}
