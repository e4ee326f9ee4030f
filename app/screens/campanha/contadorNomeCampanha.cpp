/*
 * Hands out a modifiable reference to one function-local static that starts at 1.
 */
#include "screens/campanha/contadorNomeCampanha.h"

int &contadorNomeCampanha()
{
    static int contador = 1;
    return contador;
}
