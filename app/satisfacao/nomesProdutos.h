#pragma once

#include "satisfacao/RelatorioAgrupado.h"

#include <QHash>
#include <QSet>
#include <QString>

// The names of the given product codes in a product file (csv/produto.csv of the data folder):
// the second field of the first line whose first field is the code, in the CSV dialect of the
// data folder. Lines that do not read that way are passed over; a file that is missing or
// unreadable gives no names. The file is only read, line by line, keeping only the names asked for.
QHash<QString, QString> lerNomesProdutos(const QString &arquivo, const QSet<QString> &codigos);

// Names the product groups of the report from the file (a report of another grouping is left
// as it is).
void aplicarNomesProdutos(RelatorioAgrupado &relatorio, const QString &arquivo);

// The product file of the data folder, or an empty text when no data folder is set. Reads the
// parameters: call it on the event loop (or a command's main thread).
QString arquivoProdutosDaPastaDados();
