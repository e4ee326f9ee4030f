/*
 * Takes each entry through filter, printer and outputs; the one-letter methods only fix the level
 * and end in log(). A rejected entry returns before any formatting or locking.
 */
#include "logs/Logger.h"

#include "base/dataHora.h"
#include "logs/LogOutputs.h"

#include <QMutex>

#include <cstdio>
#include <exception>

// The outputs are not owned and must outlive the logger; only the console may be null.
Logger::Logger(LogFilterS filtro, LogPrinterS printer, LogOutputS *saida, LogOutputS *console)
    : m_filtro(std::move(filtro))
    , m_printer(printer)
    , m_saida(saida)
    , m_console(console)
{
}

void Logger::i(const QString &mensagem)
{
    log(LogNivel::info, mensagem);
}
void Logger::d(const QString &mensagem)
{
    log(LogNivel::debug, mensagem);
}
void Logger::w(const QString &mensagem)
{
    log(LogNivel::warning, mensagem);
}
void Logger::e(const QString &mensagem, const QString &stackTrace)
{
    log(LogNivel::error, mensagem, stackTrace);
}

void Logger::log(LogNivel nivel, const QString &mensagem, const QString &stackTrace)
{
    LogEvento evento{nivel, mensagem, stackTrace, agoraMicros()};
    if (!m_filtro.deveRegistrar(evento))
        return;
    const QStringList linhas = m_printer.imprimir(evento);
    // Held across both outputs so that they receive entries in the same order. The mutex is not
    // recursive, so an output called here must not call descarregarLogs(), which takes it again.
    QMutexLocker trava(&travaSaidasLog());
    try {
        m_saida->output(linhas);
        if (m_console && ConsoleOutputS::mostra(nivel))
            m_console->output(linhas);
    } catch (const std::exception &falha) {
        // A broken output must never reach the caller.
        std::fprintf(stdout, "Falha ao gravar log: %s\n", falha.what());
    }
}
