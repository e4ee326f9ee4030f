#pragma once

#include "pacote/RegistroIdentidades.h"
#include "pacote/download/PacoteDownload.h"

#include <QHash>
#include <QString>

#include <optional>

// What each package file was last built from, per data folder, in our own file of the per-user
// folder: a run that rebuilds only changed packages leaves a package whose inputs and file are
// as recorded untouched (same file, same modification time, same version for the terminals).
struct PacoteRegistrado
{
    QString impressao;          // impressaoEntradas of its inputs
    IdentidadeConteudo arquivo; // the package file as built
};

QString arquivoRegistroPacotes(const QString &pastaDados);
// By package file name; empty when the file is missing or damaged (every package is rebuilt).
QHash<QString, PacoteRegistrado> lerRegistroPacotes(const QString &arquivo);
// Written whole and renamed into place; throws with the reason.
void gravarRegistroPacotes(const QString &arquivo, const QHash<QString, PacoteRegistrado> &pacotes);

// A digest of a package's inputs: every entry's name, and each file's size and MD5 (through the
// identity record, so unchanged files are not read). Absent when a file cannot be read.
std::optional<QString> impressaoEntradas(const QList<EntradaPacote> &entradas, RegistroIdentidades *registro);
