#include "base/pastaUsuario.h"

#include <QDir>

std::optional<QString> getAppDataLocalPath()
{
    // A relative value is invalid (XDG base directory rules) and ignored, as the program folder
    // rule does: it would name another folder for each folder a command is started from, and
    // with it another lock and another cache.
    for (const char *variavel : {"LOCALAPPDATA", "XDG_DATA_HOME"}) {
        const QString valor = qEnvironmentVariable(variavel);
        if (!valor.isEmpty() && QDir::isAbsolutePath(valor))
            return valor;
    }
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home + QStringLiteral("/.local/share");
    return std::nullopt;
}

std::optional<QString> pastaAplicacaoUsuario()
{
    const auto base = getAppDataLocalPath();
    if (!base)
        return std::nullopt;
    const QString pasta = QDir::cleanPath(*base + QStringLiteral("/Norvel/Lumivox"));
    if (!QDir(pasta).exists() && !QDir().mkpath(pasta))
        return std::nullopt;
    return pasta;
}
