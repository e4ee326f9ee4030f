#pragma once

#include <QString>

#include <optional>

// Base of the per-user folder: LOCALAPPDATA when set, else XDG_DATA_HOME, else ~/.local/share,
// each only when it is an absolute path; absent when none can be found.
std::optional<QString> getAppDataLocalPath();
// base/Norvel/Lumivox, created with its parents; absent when there is no base or it cannot be
// created.
std::optional<QString> pastaAplicacaoUsuario();
// "<per-user folder>/<prefixo><16 hex of the data folder's absolute path's MD5><sufixo>": our
// own file kept per data folder; empty when there is no per-user folder.
QString arquivoUsuarioDaPastaDados(const QString &prefixo, const QString &pastaDados, const QString &sufixo);
