#pragma once

#include "model/campanha/CampanhaMarketAgendaModel.h"
#include "model/campanha/Multimidia.h"

#include <QList>
#include <QString>

#include <memory>

// One campaign: its media files in the order they were added and its schedule.
struct CampanhaMarketModel
{
    QString nomeCampanha;
    QList<Multimidia> listMultimidia;
    CampanhaMarketAgendaModel agenda;

    CampanhaMarketModel() = default;
    explicit CampanhaMarketModel(QString nome)
        : nomeCampanha(std::move(nome))
    {
    }

    bool operator==(const CampanhaMarketModel &) const = default;
};

// Campaigns are shared by identity: the list, its copies and the editors of the screen all
// point at the same object, and removing "that campaign" means removing that object.
using CampanhaPtr = std::shared_ptr<CampanhaMarketModel>;
using ListaCampanhas = QList<CampanhaPtr>;
