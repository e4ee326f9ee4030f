#pragma once

#include <QColor>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// How long a notice stays, in whole seconds.
enum class ToastDuration { TOAST_SUPER_SHORT = 3, TOAST_SHORT = 4, TOAST_LONG = 6, TOAST_SUPER_LONG = 14 };

// The kinds of notice.
enum class _ToastUteis { TOAST_SUCESS, TOAST_ERROR, TOAST_INFO, TOAST_WARNING };

QColor getToastColor(_ToastUteis tipo);
QColor getToastBackgroundColor(_ToastUteis tipo);
QString getToastIcone(_ToastUteis tipo);

void displaySuccessToast(const QString &mensagem);
void displayErrorToast(const QString &mensagem, ToastDuration duracao = ToastDuration::TOAST_SHORT);
void displayInfoToast(const QString &titulo, const QString &mensagem,
                      ToastDuration duracao = ToastDuration::TOAST_SHORT);
void displayWarningToast(const QString &titulo, const QString &mensagem,
                         ToastDuration duracao = ToastDuration::TOAST_SHORT);
void _displayToast(const QString &titulo, const QString &mensagem, _ToastUteis tipo, ToastDuration duracao);

// Runs the task under the blocking wait indicator; the indicator goes in every outcome and a
// failure of the task reaches the caller.
QCoro::Task<void> loadingBlock(std::function<QCoro::Task<void>()> tarefa);
