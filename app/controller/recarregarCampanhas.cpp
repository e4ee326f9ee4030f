#include "controller/recarregarCampanhas.h"

void recarregarListaCampanhas()
{
    // Filled in by the campaign list.
}
