/*
 * Shows coloured notices and runs a task under a wait indicator, both through the single
 * CamadaAvisos instance. The display functions fix the kind, and some the title, then pass through
 * _displayToast, which derives the icon and both colours from that kind.
 */
#include "widgedsUteis/toast_uteis.h"

#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CamadaAvisos.h"

#include <exception>

QColor getToastColor(_ToastUteis tipo)
{
    switch (tipo) {
    case _ToastUteis::TOAST_SUCESS:
        return QColor(0x2E, 0x7D, 0x32);
    case _ToastUteis::TOAST_ERROR:
        return QColor(0xC6, 0x28, 0x28);
    case _ToastUteis::TOAST_INFO:
        return QColor(0x15, 0x65, 0xC0);
    case _ToastUteis::TOAST_WARNING:
        // Leaves the switch for the return below, which also serves a value outside the enum, so
        // each path returns a colour.
        break;
    }
    return QColor(0xFF, 0x8F, 0x00);
}

QColor getToastBackgroundColor(_ToastUteis tipo)
{
    switch (tipo) {
    case _ToastUteis::TOAST_SUCESS:
        return QColor(0xC8, 0xE6, 0xC9);
    case _ToastUteis::TOAST_ERROR:
        return QColor(0xFF, 0xCD, 0xD2);
    case _ToastUteis::TOAST_INFO:
        return QColor(0xBB, 0xDE, 0xFB);
    case _ToastUteis::TOAST_WARNING:
        break;
    }
    return QColor(0xFF, 0xEC, 0xB3);
}

QString getToastIcone(_ToastUteis tipo)
{
    switch (tipo) {
    case _ToastUteis::TOAST_SUCESS:
        return QStringLiteral("check_circle");
    case _ToastUteis::TOAST_ERROR:
        return QStringLiteral("error");
    case _ToastUteis::TOAST_INFO:
        return QStringLiteral("info");
    case _ToastUteis::TOAST_WARNING:
        break;
    }
    return QStringLiteral("warning");
}

void _displayToast(const QString &titulo, const QString &mensagem, _ToastUteis tipo, ToastDuration duracao)
{
    BannerUtil::Config config;
    config.titulo = titulo;
    config.mensagem = mensagem;
    config.icone = getToastIcone(tipo);
    config.corDestaque = getToastColor(tipo);
    config.corFundo = getToastBackgroundColor(tipo);
    config.useAnimatedIcon = true;
    // The enum's values are the seconds themselves, so TOAST_LONG arrives as 6.
    CamadaAvisos::instancia().mostrarAviso(new BannerUtil(config), static_cast<int>(duracao));
}

void displaySuccessToast(const QString &mensagem)
{
    _displayToast(QStringLiteral("Sucesso"), mensagem, _ToastUteis::TOAST_SUCESS, ToastDuration::TOAST_SHORT);
}

void displayErrorToast(const QString &mensagem, ToastDuration duracao)
{
    _displayToast(QStringLiteral("Erro"), mensagem, _ToastUteis::TOAST_ERROR, duracao);
}

void displayInfoToast(const QString &titulo, const QString &mensagem, ToastDuration duracao)
{
    _displayToast(titulo, mensagem, _ToastUteis::TOAST_INFO, duracao);
}

void displayWarningToast(const QString &titulo, const QString &mensagem, ToastDuration duracao)
{
    _displayToast(titulo, mensagem, _ToastUteis::TOAST_WARNING, duracao);
}

// The callable is taken by value so that the coroutine frame keeps it, and whatever a lambda
// captured, alive while the task is suspended.
QCoro::Task<void> loadingBlock(std::function<QCoro::Task<void>()> tarefa)
{
    CamadaAvisos::instancia().mostrarEspera();
    // Holds the failure until the indicator is gone. An empty tarefa throws inside the try as
    // well, so it takes the same path.
    std::exception_ptr falha;
    try {
        co_await tarefa();
    } catch (...) {
        falha = std::current_exception();
    }
    // Reached after success and after a caught exception alike; it must come before the rethrow,
    // which would otherwise leave the indicator up.
    CamadaAvisos::instancia().removerEspera();
    if (falha)
        std::rethrow_exception(falha);
}
