/*
 * Selects log entries by level and turns an accepted one into text lines: time, level name and
 * message joined by '|', then the stack trace.
 */
#include "logs/LogPrinterS.h"

#include "base/dataHora.h"

QString nomeNivel(LogNivel nivel)
{
    switch (nivel) {
    case LogNivel::verbose:
        return QStringLiteral("verbose");
    case LogNivel::debug:
        return QStringLiteral("debug");
    case LogNivel::info:
        return QStringLiteral("info");
    case LogNivel::warning:
        return QStringLiteral("warning");
    case LogNivel::error:
        return QStringLiteral("error");
    case LogNivel::nothing:
        return QStringLiteral("nothing");
    }
    return {};
}

LogFilterS::LogFilterS(QList<LogNivel> niveis)
    : m_niveis(std::move(niveis))
{
}

bool LogFilterS::deveRegistrar(const LogEvento &evento) const
{
    return m_niveis.contains(evento.nivel);
}

LogFilterS FiltroDefaultProducao()
{
    // Without debug and verbose in the list, Logger::log() drops entries of those levels before
    // they are formatted.
    return LogFilterS({LogNivel::error, LogNivel::info, LogNivel::nothing, LogNivel::warning});
}

QStringList LogPrinterS::imprimir(const LogEvento &evento) const
{
    QStringList linhas;
    linhas << isoLocal(evento.horaMicros) + QLatin1Char('|') + nomeNivel(evento.nivel) + QLatin1Char('|') +
                  evento.mensagem;
    // The trace is added as one element even when it has line breaks of its own.
    if (!evento.stackTrace.isEmpty())
        linhas << evento.stackTrace;
    return linhas;
}
