#pragma once

#include "base/pastaUsuario.h"

#include <QString>

#include <optional>

template <typename T> class ParametroControle;

namespace PastaDados {
inline const QString kCsv = QStringLiteral("csv");
inline const QString kImages = QStringLiteral("images");
inline const QString kPropaganda = QStringLiteral("propaganda");
inline const QString kMarcador = QStringLiteral(".version.txt");
inline const QString kVersao = QStringLiteral("v01.02.00");
inline const QString kExemplo = QStringLiteral("Exemplo");
} // namespace PastaDados

ParametroControle<QString> &getParametroPastaUnificada();

// Data folder joined with the name, or absent when no data folder is set.
std::optional<QString> _getParametroSubpastaUnificada(const QString &nome);
std::optional<QString> getParametroPastaCSV();
std::optional<QString> getParametroPastaImage();
std::optional<QString> getParametroPastaPropaganda();

// base/Norvel/Lumivox, created with its parents; throws "AppData is null" without a base.
QString getParametroAppDataLocalPath();
QString getParametroPastaImagesAjustadasTemporary();

QString getCurrentAppPath();
QString getPastaImportacaoDefault();
bool pastaDefaultExists();

// Creates csv, images and propaganda inside the data folder (not recursively) and rewrites
// their version markers. Throws when no data folder is set or a folder cannot be created.
void criarSubPastas();
// The same inside the given folder (an import completes its extracted copy so, before the
// copy becomes the data folder). Throws, with the reason, when a sub-folder's name is taken
// by something that is not a folder or cannot be made.
void criarSubPastasEm(const QString &pastaDados);
void ajustarSubPasta(const QString &pasta);

// Stores the folder's absolute path as the data folder and creates its sub-folders.
void selecionarPastaDados(const QString &pasta);
