#pragma once

#include "pacote/RegistroIdentidades.h"
#include "pacote/download/entradasPacote.h"

#include <QHash>
#include <QString>

#include <optional>

// What each file entry of a package was read from, kept in our own file of the per-user folder
// beside the package register. It is tied to the package file as built (its identity): it says
// nothing about a package that changed since, which is then built whole again.
struct RegistroEntradas
{
    IdentidadeConteudo pacote;
    QHash<QString, IdentidadeConteudo> entradas; // by entry name; only files settled when read
};

// The record of a package file for a data folder; empty when there is no per-user folder.
QString arquivoRegistroEntradas(const QString &pastaDados, const QString &nomePacote);
// Absent when the file is missing or damaged.
std::optional<RegistroEntradas> lerRegistroEntradas(const QString &arquivo);
// Written whole and renamed into place; throws with the reason.
void gravarRegistroEntradas(const QString &arquivo, const RegistroEntradas &registro);

struct ZipMontado
{
    qsizetype copiadas = 0; // file entries whose bytes came from the previous package
    qsizetype lidas = 0;    // file entries read and compressed again
    RegistroEntradas registro;
};

// Builds the package at destino from its entries, copying the bytes (header and compressed data)
// of every file entry whose source still has the identity the record gives from the package
// the record belongs to, and writing only the rest. The archive is the one ZipEscritor would
// write, byte for byte. Absent when the previous package or the record cannot serve (missing,
// changed, not of our writing, beyond 4 GB): the caller builds the package whole. Throws, like
// ZipEscritor, when writing fails.
std::optional<ZipMontado> montarZipReaproveitando(const QString &destino,
                                                  const QList<EntradaPacote> &entradas,
                                                  const RegistroEntradas &anterior);
