#pragma once

#include <QString>

// What data operations leave beside the data folder while they run, and what a process killed
// in one of them leaves behind. Only code that holds the data-operation lock (no other live
// process runs one) may clean up or recover.

// Remembers the file an export writes until it is complete, so that a run killed meanwhile can
// have its debris removed; esquecer when the export ends, whichever way. The record is a file
// of our own in the per-user folder: a link or anything else in its place is refused (throws),
// never written through.
void lembrarExportacaoEmCurso(const QString &arquivoParcial);
void esquecerExportacaoEmCurso();

// Everything of the above and an interrupted import swap (trocaDados), plus temporaries of our own naming
// pattern ("<name>.tmp<hex>") in the packages' and data folders and an old "tempImport": run when a data
// operation is granted.
void limparRestosDeOperacoes();
