#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One entry of a package, in the order the ZIP holds it.
struct EntradaPacote
{
    QString nome;    // entry name; a folder's ends with "/"
    QString caminho; // the file or folder it comes from
    bool pasta = false;
};
// The entries a ZIP of these paths holds: a folder contributes everything below it (links
// followed, a folder already on the way down not entered again), a file is stored at the root,
// a path that is neither is skipped.
QList<EntradaPacote> entradasDoPacote(const QStringList &caminhos);
