#pragma once

#include "logs/LogPrinterS.h"

class LogOutputS;

// filter → printer → output, and the console for the levels it shows (ConsoleOutputS). Safe
// to call from worker threads: one process-wide lock keeps the lines of concurrent callers whole.
class Logger
{
public:
    Logger(LogFilterS filtro, LogPrinterS printer, LogOutputS *saida, LogOutputS *console = nullptr);

    void i(const QString &mensagem);
    void d(const QString &mensagem);
    void w(const QString &mensagem);
    // The error object of a failure is never printed; only the message and a stack trace.
    void e(const QString &mensagem, const QString &stackTrace = {});
    void log(LogNivel nivel, const QString &mensagem, const QString &stackTrace = {});

private:
    LogFilterS m_filtro;
    LogPrinterS m_printer;
    LogOutputS *m_saida;
    LogOutputS *m_console;
};
