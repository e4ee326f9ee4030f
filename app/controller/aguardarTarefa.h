#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

// Blocks in a nested event loop until the task ends (command line, tests). QCoro::waitFor
// alone never returns when the task throws (its nested loop is never quit), so the task is
// wrapped to catch the failure, which is rethrown after the loop.
namespace detail_aguardar {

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

} // namespace detail_aguardar

template <typename T> T aguardar(QCoro::Task<T> &&tarefa)
{
    std::exception_ptr falha;
    [[maybe_unused]] auto resultado = QCoro::waitFor(detail_aguardar::segurar(std::move(tarefa), &falha));
    if (falha)
        std::rethrow_exception(falha);
    if constexpr (!std::is_void_v<T>)
        return std::move(*resultado);
}
