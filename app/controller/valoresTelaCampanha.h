#pragma once

#include "controller/ListaCampanhasController.h"

#include <QString>

// The campaign screen's copies of the list and of the all-saved flag, process-wide so that
// they survive the screen. The list copy follows every list notification by itself; the
// flag copy is refreshed by the screen's flag listener.
ListaCampanhasPtr &listCampanhasValue();
bool &isAllSavedValue();

// Whether a campaign of listCampanhasValue has this name, letter case ignored.
bool verificarSeNomeCampanhaJaExiste(const QString &nome);
