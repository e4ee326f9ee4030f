#include "base/pastaPrograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace PastaPrograma {

namespace {

QString g_pastaDeChamada;

void avisar(const QString &texto)
{
    std::fprintf(stderr, "Lumivox: %s\n", qPrintable(texto));
}

// Copies the folder tree; answers false at the first file or folder that cannot be made.
bool copiarArvore(const QString &origem, const QString &destino)
{
    if (!QDir().mkpath(destino))
        return false;
    QDirIterator it(origem, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QString alvo = destino + QLatin1Char('/') + QDir(origem).relativeFilePath(caminho);
        const QFileInfo info = it.fileInfo();
        if (info.isDir() ? !QDir().mkpath(alvo) : !QFile::copy(caminho, alvo))
            return false;
        // Shared files are read-only for the user; the copy is theirs to change.
        if (!info.isDir())
            QFile::setPermissions(alvo, QFile::permissions(alvo) | QFile::WriteOwner);
    }
    return true;
}

// First start: the sample folder is copied under a temporary name and renamed, so a start
// cut short never leaves a half copy that a later start would take for the real one.
void semearExemplo(const QString &pasta, const QString &exemplo)
{
    QDir dir(pasta);
    if (dir.exists(QStringLiteral("Exemplo")) || dir.exists(QStringLiteral("database")))
        return;
    if (!QFileInfo(exemplo).isDir()) {
        avisar(QStringLiteral("pasta de exemplo não encontrada: ") + exemplo);
        return;
    }
    const QString temporaria = dir.filePath(QStringLiteral(".Exemplo.copiando"));
    QDir(temporaria).removeRecursively();
    if (!copiarArvore(exemplo, temporaria) ||
        !dir.rename(QStringLiteral(".Exemplo.copiando"), QStringLiteral("Exemplo"))) {
        QDir(temporaria).removeRecursively();
        avisar(QStringLiteral("não foi possível copiar a pasta de exemplo para ") + pasta);
    }
}

} // namespace

Decisao decidir(const QString &pastaExecutavel, const QString &xdgDataHome, const QString &home,
                const QString &pastaAtual)
{
    QFile marcador(pastaExecutavel + QLatin1Char('/') + kMarcadorInstalado);
    if (!marcador.open(QIODevice::ReadOnly))
        return {false, QDir(pastaAtual).absolutePath(), {}};
    // The marker names the shared-data folder relative to the executable, so an unpacked
    // package works from any root.
    QString compartilhada = QString::fromUtf8(marcador.readLine()).trimmed();
    if (compartilhada.isEmpty())
        compartilhada = QStringLiteral("../../share/lumivox");
    Decisao d;
    d.instalado = true;
    d.exemploCompartilhado =
        QDir::cleanPath(QDir(pastaExecutavel).absoluteFilePath(compartilhada) + QStringLiteral("/Exemplo"));
    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    if (!xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome))
        d.pasta = QDir::cleanPath(xdgDataHome + QLatin1Char('/') + kNomePasta);
    else if (!home.isEmpty() && QDir::isAbsolutePath(home))
        d.pasta = QDir::cleanPath(home + QStringLiteral("/.local/share/") + kNomePasta);
    return d;
}

Decisao decisao()
{
    return decidir(QCoreApplication::applicationDirPath(), qEnvironmentVariable("XDG_DATA_HOME"),
                   qEnvironmentVariable("HOME"), QDir::currentPath());
}

bool entrar()
{
    static bool entrou = false;
    if (entrou)
        return true;
    const Decisao d = decisao();
    if (!d.instalado)
        return true;
    if (d.pasta.isEmpty()) {
        avisar(QStringLiteral("defina HOME ou XDG_DATA_HOME: não há onde guardar os arquivos do programa."));
        return false;
    }
    if (!QDir().mkpath(d.pasta)) {
        avisar(QStringLiteral("não foi possível criar a pasta do programa ") + d.pasta);
        return false;
    }
    semearExemplo(d.pasta, d.exemploCompartilhado);
    const QString chamada = QDir::currentPath();
    if (!QDir::setCurrent(d.pasta)) {
        avisar(QStringLiteral("não foi possível entrar na pasta do programa ") + d.pasta);
        return false;
    }
    g_pastaDeChamada = chamada;
    entrou = true;
    return true;
}

QString pastaDeChamada()
{
    return g_pastaDeChamada.isEmpty() ? QDir::currentPath() : g_pastaDeChamada;
}

QString caminhoDoUsuario(const QString &argumento)
{
    if (argumento.isEmpty())
        return argumento;
    return QDir(pastaDeChamada()).absoluteFilePath(argumento);
}

} // namespace PastaPrograma
