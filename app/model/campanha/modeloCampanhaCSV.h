#pragma once

#include "model/campanha/CampanhaMarketModel.h"

#include <QCoro/QCoroTask>
#include <QString>

struct RangeData;
struct RangeHora;

namespace ArquivosCampanha {
inline const QString kArquivos = QStringLiteral("CampanhaArquivos.csv");
inline const QString kAgendamento = QStringLiteral("CampanhaAgendamento.csv");
} // namespace ArquivosCampanha

// Reads both campaign files of the data folder's "csv" folder: the campaigns in the order of
// "CampanhaArquivos.csv", each with its schedule. Throws CSVException without a data folder
// and a plain Excecao when a file is missing; nothing partial is answered.
QCoro::Task<ListaCampanhas> carregarModelCampanhaDoCSV();

// Rewrites both campaign files from the list. Throws NomeInvalidoException, before writing
// anything, when a name holds what the files cannot store; CSVException without a data folder
// or while a campaign file is held open by another program.
QCoro::Task<> salvarModeloCampanhaParaCSV(ListaCampanhas lista);

// "dd/MM/yyyy-dd/MM/yyyy", an absent end written as nothing.
QString toCSV_RangeData(const RangeData &range);
// "HH:mm-HH:mm", an absent end written as nothing.
QString toCSV_RangeHora(const RangeHora &range);
