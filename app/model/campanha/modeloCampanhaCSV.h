#pragma once

#include "model/campanha/CampanhaMarketModel.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

struct RangeData;
struct RangeHora;

namespace ArquivosCampanha {
inline const QString kArquivos = QStringLiteral("CampanhaArquivos.csv");
inline const QString kAgendamento = QStringLiteral("CampanhaAgendamento.csv");
} // namespace ArquivosCampanha

// What a load of the campaign files gives.
struct CampanhasLidas
{
    ListaCampanhas campanhas;
    // Each field or line that was not understood or not paired, in file order, as a text for
    // the operator ("CampanhaAgendamento.csv, linha 2 (Natal): ..."). The next save rewrites
    // the files from the campaigns alone, so whatever is listed here is lost by it.
    QStringList avisos;
    // Signs of a file cut short that the reading tolerates (a spreadsheet may save so) but that
    // nothing may delete on: a last line without its line end, a schedule line with fewer than
    // its five fields. Worded like the warnings.
    QStringList defeitos;
    // Of those, the ones that change what a campaign will be once saved (a period that was not
    // understood is dropped, a dated campaign then plays every day), worded for the campaign's
    // card and keyed by its name: "o período '01/13/2026-40/12/2026' não foi entendido e será
    // descartado ao salvar".
    QHash<QString, QStringList> avisosPorCampanha;
};

// Reads both campaign files of the data folder's "csv" folder: the campaigns in the order of
// "CampanhaArquivos.csv", each with its schedule. Throws CSVException without a data folder or
// when a file is not UTF-8, and a plain Excecao when a file is missing or cannot be read;
// nothing partial is answered. Each warning is also logged.
QCoro::Task<CampanhasLidas> lerCampanhasDoCSV();
// The campaigns of lerCampanhasDoCSV alone.
QCoro::Task<ListaCampanhas> carregarModelCampanhaDoCSV();

// The name of the first campaign file that exists and is not valid UTF-8, with the line of
// its first invalid byte; none when both are valid or absent. Throws CSVException without a
// data folder.
struct ArquivoNaoUtf8
{
    QString caminho;
    int linha;
};
std::optional<ArquivoNaoUtf8> arquivoCampanhaNaoUtf8();

// Rewrites both campaign files from the list. Throws NomeInvalidoException, before writing
// anything, when a name holds what the files cannot store; CSVException without a data folder
// or while a campaign file is held open by another program.
QCoro::Task<> salvarModeloCampanhaParaCSV(ListaCampanhas lista);

// "dd/MM/yyyy-dd/MM/yyyy", an absent end written as nothing.
QString toCSV_RangeData(const RangeData &range);
// "HH:mm-HH:mm", an absent end written as nothing.
QString toCSV_RangeHora(const RangeHora &range);
