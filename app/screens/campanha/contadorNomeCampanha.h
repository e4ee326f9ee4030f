#pragma once

// Counter of the default campaign names ("Campanha" + n); process-wide, never reset.
int &contadorNomeCampanha();
