#include "controller/valoresTelaCampanha.h"

#include "base/fioPrincipal.h"

ListaCampanhasPtr &listCampanhasValue()
{
    static ListaCampanhasPtr valor = [] {
        AFIRMAR_FIO_PRINCIPAL();
        ListaCampanhasController &controller = listaCampanhasController();
        // The screen copies the list on every notification, shown or not; doing it here keeps
        // the copy current also before the screen first exists.
        QObject::connect(&controller, &ListaCampanhasController::listaCampanhasChanged, &controller,
                         [&controller] { listCampanhasValue() = controller.getListaCampanhas(); });
        return controller.getListaCampanhas();
    }();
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
