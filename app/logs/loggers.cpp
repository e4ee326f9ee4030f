#include "logs/loggers.h"

#include "logs/LogOutputs.h"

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
        s->init();
        return s;
    }();
    return *saida;
}

MultiOutputS &multiOutput()
{
    static MultiOutputS saida({&fileOutputApp(), &console()});
    return saida;
}

} // namespace

// Never destroyed: workers may still log while the process ends.
FileOutputS &fileOutputApp()
{
    static FileOutputS *saida = [] {
        auto *s = new FileOutputS(QStringLiteral("./app.log"));
        s->init();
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

Logger &loggerServidor()
{
    static MultiOutputS *saidas = new MultiOutputS({&fileOutputServidor(), &console()});
    static Logger *l = new Logger(FiltroDefaultProducao(), LogPrinterS(), saidas);
    return *l;
}

QString getFileServidor()
{
    return QStringLiteral("./servidorAcesso.log");
}

void apagarLogServidor()
{
    fileOutputServidor().clearLog();
}
