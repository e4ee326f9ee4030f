#pragma once

#include "model/campanha/DiaSemana.h"
#include "model/campanha/RangeData.h"
#include "model/campanha/RangeHora.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The schedule rules of one campaign. An empty list sets no limit of its kind; the terminals
// evaluate the rules, this program only edits and stores them.
struct CampanhaMarketAgendaModel
{
    // Set only when read from the schedule file, to pair the rules with their campaign.
    std::optional<QString> nomeCampanha;
    QList<RangeData> listRangeData;
    QList<RangeHora> listRangeHora;
    QList<DiaSemana> listDiaSemana;
    QStringList listParametroGrupo;

    bool operator==(const CampanhaMarketAgendaModel &) const = default;
};
