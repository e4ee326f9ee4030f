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

// The application log and the console; lines are written once per loop turn.
SaidaPorVoltaS &multiOutput()
{
    static SaidaPorVoltaS *saida = new SaidaPorVoltaS(new MultiOutputS({&fileOutputApp(), &console()}));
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
    static Logger *l = new Logger(FiltroDefaultProducao(), LogPrinterS(), &multiOutput());
    return *l;
}

Logger &loggerBanco()
{
    static Logger *l = new Logger(FiltroDefaultProducao(), LogPrinterS(), &multiOutput());
    return *l;
}

namespace {

SaidaPorVoltaS &saidaServidor()
{
    static SaidaPorVoltaS *saida = new SaidaPorVoltaS(new MultiOutputS({&fileOutputServidor(), &console()}));
    return *saida;
}

} // namespace

Logger &loggerServidor()
{
    static Logger *l = new Logger(FiltroDefaultProducao(), LogPrinterS(), &saidaServidor());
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
