#pragma once

#include "satisfacao/RelatorioAgrupado.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The writers of a grouped report. They read only the RelatorioAgrupado, whatever filled it.
namespace EscritaRelatorioAgrupado {

// Aligned text for a terminal: the period, the total with its trend, then one line per group
// (position, label, votes, the five grade counts, average, index, previous index, trend).
QString texto(const RelatorioAgrupado &relatorio);

// One JSON object (UTF-8, indented): period, previous period, minimum, total and every group
// with its counts, average, index, previous figures and difference. Numbers are plain numbers;
// absent figures are null.
QByteArray json(const RelatorioAgrupado &relatorio);

// Semicolon-separated lines with a header, decimals with a comma (what a pt_BR spreadsheet
// opens); a field holding ";", a quote or a line end is quoted, and a text that a spreadsheet
// would take for a formula gets a leading apostrophe.
QString csv(const RelatorioAgrupado &relatorio);

// Column titles shared by the CSV and the spreadsheet, after the group's own column(s).
QStringList titulosFiguras();

// "Produtos", "Terminais", "Lojas", "Dias": the spreadsheet's sheet names.
QString nomeFolha(Agrupamento agrupamento);

// The label of a group as the lists show it: a product's code and name, else the label.
QString rotuloCompleto(const GrupoSatisfacao &grupo);

} // namespace EscritaRelatorioAgrupado
