#include "logs/loggers.h"

#include "base/presencaProcesso.h"
#include "logs/LogOutputs.h"

#include <cstdlib>

namespace {

ConsoleOutputS &console()
{
    static ConsoleOutputS saida;
    return saida;
}

FileOutputS &fileOutputServidor()
{
    static FileOutputS *saida = [] {
        auto *s = new FileOutputS(QStringLiteral("./servidorAcesso.log"));
        // Emptied only when no other Lumivox process works in this folder: their lines stay.
        s->init(primeiroProcessoNaPasta());
        return s;
    }();
    return *saida;
}

// The application log; lines are written once per loop turn.
SaidaPorVoltaS &saidaApp()
{
    static SaidaPorVoltaS *saida = new SaidaPorVoltaS(&fileOutputApp());
    return *saida;
}

// The console, shared by the three loggers so their lines keep their order there too.
SaidaPorVoltaS &saidaConsole()
{
    static SaidaPorVoltaS *saida = new SaidaPorVoltaS(&console());
    return *saida;
}

} // namespace

// Never destroyed: workers may still log while the process ends.
FileOutputS &fileOutputApp()
{
    static FileOutputS *saida = [] {
        auto *s = new FileOutputS(QStringLiteral("./app.log"));
        s->init(primeiroProcessoNaPasta());
        return s;
    }();
    return *saida;
}

Logger &logger()
{
    static Logger *l = new Logger(FiltroDefaultProducao(), LogPrinterS(), &saidaApp(), &saidaConsole());
    return *l;
}

Logger &loggerBanco()
{
    static Logger *l = new Logger(FiltroDefaultProducao(), LogPrinterS(), &saidaApp(), &saidaConsole());
    return *l;
}

namespace {

SaidaPorVoltaS &saidaServidor()
{
    static SaidaPorVoltaS *saida = new SaidaPorVoltaS(&fileOutputServidor());
    return *saida;
}

} // namespace

Logger &loggerServidor()
{
    static Logger *l = new Logger(FiltroDefaultProducao(), LogPrinterS(), &saidaServidor(), &saidaConsole());
    return *l;
}

QString getFileServidor()
{
    // Whoever reads the file sees every line logged so far.
    descarregarLogs();
    return QStringLiteral("./servidorAcesso.log");
}

void apagarLogServidor()
{
    descarregarLogs();
    fileOutputServidor().clearLog();
}
