#include "LumivoxEntrada.h"

#include "cli/Comandos.h"

#include <QStringList>

extern "C" Q_DECL_EXPORT int lumivoxEntrada(LumivoxHost *host)
{
    QStringList argumentos;
    for (int i = 1; i < host->argc; ++i)
        argumentos << QString::fromLocal8Bit(host->argv[i]);
    return executarComandos(argumentos);
}
