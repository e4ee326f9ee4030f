#include "base/presencaProcesso.h"

#include "base/pastaUsuario.h"

#include <QCryptographicHash>
#include <QDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int abrir(const QString &caminho)
{
    return ::open(QFile::encodeName(caminho).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool verificar()
{
    const auto base = pastaAplicacaoUsuario();
    if (!base)
        return true;
    const QString pasta = *base + QStringLiteral("/processos");
    if (!QDir().mkpath(pasta))
        return true;
    const QByteArray chave =
        QCryptographicHash::hash(QDir::currentPath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString prefixo = pasta + QLatin1Char('/') + QString::fromLatin1(chave);
    // The guard makes "am I alone?" and taking the shared lock one step for every process.
    const int guarda = abrir(prefixo + QStringLiteral(".guarda"));
    const int presenca = abrir(prefixo + QStringLiteral(".lock"));
    if (guarda < 0 || presenca < 0) {
        if (guarda >= 0)
            ::close(guarda);
        if (presenca >= 0)
            ::close(presenca);
        return true;
    }
    ::flock(guarda, LOCK_EX);
    const bool sozinho = ::flock(presenca, LOCK_EX | LOCK_NB) == 0;
    ::flock(presenca, LOCK_SH);
    ::flock(guarda, LOCK_UN);
    ::close(guarda);
    // `presenca` stays open, and locked, until the process ends.
    return sozinho;
}

} // namespace

bool primeiroProcessoNaPasta()
{
    static const bool primeiro = verificar();
    return primeiro;
}
