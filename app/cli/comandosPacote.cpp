#include "cli/Comandos.h"

void registrarComandosPacote(QList<Comando> &)
{
}
