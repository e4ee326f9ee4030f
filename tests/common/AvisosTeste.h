#pragma once

// For GUI tests only (they link the screens): the notice on screen, and removing it.

#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CamadaAvisos.h"

#include <QString>

// The message of the notice on screen (empty when none); its title through `titulo`.
inline QString avisoAtual(QString *titulo = nullptr)
{
    AvisoToast *aviso = CamadaAvisos::instancia().avisoAtual();
    if (!aviso)
        return QString();
    if (titulo)
        *titulo = aviso->banner()->textoTitulo();
    return aviso->banner()->textoMensagem();
}

inline void limparAviso()
{
    delete CamadaAvisos::instancia().avisoAtual();
}
