#include "cli/Comandos.h"

void registrarComandosServidor(QList<Comando> &)
{
}
