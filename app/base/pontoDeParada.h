#pragma once

// In the test build of the program only (teste/Lumivox with its own teste/data/app.so), a named
// step where a test may end the process at once, as a kill would (LUMIVOX_PARAR_EM: no clean-up,
// no exit handlers), or make the step fail (LUMIVOX_FALHAR_EM: an Excecao thrown there). The
// library a user runs is compiled without them: the call is empty.
#ifdef LUMIVOX_PONTOS_DE_PARADA
#include "base/Excecao.h"

#include <QtGlobal>

#include <unistd.h>

inline void pontoDeParada(const char *etapa)
{
    if (qEnvironmentVariable("LUMIVOX_PARAR_EM") == QLatin1String(etapa))
        ::_exit(137);
    if (qEnvironmentVariable("LUMIVOX_FALHAR_EM") == QLatin1String(etapa))
        throw Excecao(QStringLiteral("falha simulada em ") + QLatin1String(etapa));
}
#else
inline void pontoDeParada(const char *) {}
#endif
