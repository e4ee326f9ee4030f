#include "base/pastaUsuario.h"

#include <QDir>

std::optional<QString> getAppDataLocalPath()
{
    for (const char *variavel : {"LOCALAPPDATA", "XDG_DATA_HOME"}) {
        const QString valor = qEnvironmentVariable(variavel);
        if (!valor.isEmpty())
            return valor;
    }
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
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
