#pragma once

#include <QString>

// How an import replaces the data folder, and how a replacement cut short by a killed process
// is finished or rolled back. Only code that holds the data-operation lock (no other live
// process runs one) may swap or recover.

// The import's sibling folders of a data folder: the archive is extracted into `extraindo`,
// made complete there (sub-folders, markers, on the disk) and renamed `importada`; the swap
// renames the data folder `anterior`, then `importada` the data folder, then removes
// `anterior`.
struct PastasTrocaDados
{
    explicit PastasTrocaDados(const QString &pastaDados);
    QString dados;
    QString extraindo;
    QString importada;
    QString anterior;
};

// Puts the complete copy `importada` in the place of the data folder. Every step up to the new
// data being in place (and flushed) that fails puts the old data back and throws: a failed
// swap changes nothing. Removing the old copy afterwards is no failure (logged; the next data
// operation removes it).
void trocarDados(const PastasTrocaDados &pastas);

// Renames, retrying every esperaMs until the deadline while the error may pass (EBUSY: a
// folder another program holds, as a network share reports it); any other error, and EBUSY on a
// mount point (a disk mounted there is never freed by waiting), fails at once with its reason.
// Answers false, without retrying, when the two paths are on different file systems (EXDEV),
// where no rename can work: the caller decides what then.
bool renomearComEspera(const QString &origem, const QString &destino, int prazoMs = 60000,
                       int esperaMs = 3000);

// Removes a folder that a dead operation left, saying so in the log; a failure is logged.
void removerPastaInterrompida(const QString &caminho);

// Finishes or rolls back an interrupted swap, so the data folder holds the old data or the new
// complete, never a mix; removes a half-extracted archive and a leftover old copy.
void recuperarTrocaDados(const QString &pastaDados);
