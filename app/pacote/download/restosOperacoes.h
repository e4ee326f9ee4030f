#pragma once

#include <QString>

// What data operations leave beside the data folder while they run, and what a process killed
// in one of them leaves behind. Only code that holds the data-operation lock (no other live
// process runs one) may clean up or recover.

// The import's sibling folders of a data folder: the archive is extracted into `extraindo`,
// renamed `importada` once complete; the swap renames the data folder `anterior`, then
// `importada` the data folder, then removes `anterior`.
struct PastasTrocaDados
{
    explicit PastasTrocaDados(const QString &pastaDados);
    QString dados;
    QString extraindo;
    QString importada;
    QString anterior;
};

// Finishes or rolls back an interrupted import swap, so the data folder holds the old data or
// the new complete, never a mix; removes a half-extracted archive and a leftover old copy.
void recuperarTrocaDados(const QString &pastaDados);

// Remembers the file an export writes until it is complete, so that a run killed meanwhile can
// have its debris removed; esquecer when the export ends, whichever way.
void lembrarExportacaoEmCurso(const QString &arquivoParcial);
void esquecerExportacaoEmCurso();

// Everything of the above, plus temporaries of our own naming pattern ("<name>.tmp<hex>") in
// the packages' and data folders and an old "tempImport": run when a data operation is granted.
void limparRestosDeOperacoes();
