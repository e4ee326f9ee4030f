#include "base/presencaProcesso.h"

#include "base/escritaArquivo.h"
#include "base/pastaUsuario.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Our own file, never followed through a link: a link put there must not make us create or
// lock a file elsewhere. -1 (said on standard error) for anything but a regular file.
int abrir(const QString &caminho, bool &recusado)
{
    QString motivo;
    const int fd = abrirArquivoProprio(caminho, O_RDWR | O_CREAT, motivo);
    const QFileInfo info(caminho);
    if (fd < 0 && (info.isSymLink() || (info.exists() && !info.isFile()))) {
        recusado = true;
        std::fprintf(stderr, "Lumivox: %s %s; app.log e servidorAcesso.log não serão esvaziados.\n",
                     qPrintable(caminho), qPrintable(motivo));
    }
    return fd;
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
    bool recusado = false;
    const int guarda = abrir(prefixo + QStringLiteral(".guarda"), recusado);
    const int presenca = abrir(prefixo + QStringLiteral(".lock"), recusado);
    if (guarda < 0 || presenca < 0) {
        if (guarda >= 0)
            ::close(guarda);
        if (presenca >= 0)
            ::close(presenca);
        // A refused file tells nothing of the others: their log lines are kept.
        return !recusado;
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
