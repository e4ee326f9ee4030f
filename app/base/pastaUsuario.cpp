#include "base/pastaUsuario.h"

#include <QCryptographicHash>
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

QString arquivoUsuarioDaPastaDados(const QString &prefixo, const QString &pastaDados, const QString &sufixo)
{
    const auto pasta = pastaAplicacaoUsuario();
    if (!pasta)
        return {};
    const QByteArray chave =
        QCryptographicHash::hash(QDir(pastaDados).absolutePath().toUtf8(), QCryptographicHash::Md5).toHex();
    return *pasta + QLatin1Char('/') + prefixo + QString::fromLatin1(chave.left(16)) + sufixo;
}
