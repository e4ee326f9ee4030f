#include "cli/Comandos.h"

void registrarComandosCampanha(QList<Comando> &)
{
}
