#pragma once

// In a test build, ends the process at once (as a kill would: no clean-up, no exit handlers)
// when the environment variable LUMIVOX_PARAR_EM names this step. Nothing in other builds.
#ifdef LUMIVOX_PONTOS_DE_PARADA
#include <QtGlobal>

#include <unistd.h>

inline void pontoDeParada(const char *etapa)
{
    if (qEnvironmentVariable("LUMIVOX_PARAR_EM") == QLatin1String(etapa))
        ::_exit(137);
}
#else
inline void pontoDeParada(const char *) {}
#endif
