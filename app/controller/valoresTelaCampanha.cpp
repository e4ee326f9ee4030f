#include "controller/valoresTelaCampanha.h"

ListaCampanhasPtr &listCampanhasValue()
{
    static ListaCampanhasPtr valor = listaCampanhasController().getListaCampanhas();
    return valor;
}

bool &isAllSavedValue()
{
    static bool valor = listaCampanhasController().getIsAllSaved();
    return valor;
}

bool verificarSeNomeCampanhaJaExiste(const QString &nome)
{
    const QString procurado = nome.toLower();
    for (const CampanhaPtr &campanha : *listCampanhasValue()) {
        if (campanha->nomeCampanha.toLower() == procurado)
            return true;
    }
    return false;
}
