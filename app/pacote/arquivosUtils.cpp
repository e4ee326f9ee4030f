/*
 * Small helpers for paths, folder listings, copying, renaming and MD5, with no state of their own.
 * Paths are handled as text with "/" as separator. Listing, copying and renaming throw Excecao on
 * failure, while the hash functions answer an empty optional and leave the decision to the caller.
 */
#include "pacote/arquivosUtils.h"

#include "base/Excecao.h"
#include "logs/loggers.h"

#include <QCryptographicHash>
#include <QFile>

namespace {
const QChar kSeparador = QLatin1Char('/');
}

QString juntarPaths(const QString &base, const QString &nome)
{
    // No check for a separator already there: "/a/" and "b" give "/a//b".
    return base.isEmpty() ? nome : base + kSeparador + nome;
}

QString juntarPaths(const std::optional<QString> &base, const QString &nome)
{
    // An absent base counts as an empty one, so the name comes back alone.
    return juntarPaths(base.value_or(QString()), nome);
}

QString juntarPaths(const QDir &base, const QString &nome)
{
    // A relative QDir is resolved against the current directory first.
    return juntarPaths(base.absolutePath(), nome);
}

QString getFileNameFromPath(const QString &caminho)
{
    const qsizetype pos = caminho.lastIndexOf(kSeparador);
    // "/a/b.txt" gives "b.txt", while a path ending in the separator gives an empty name.
    return pos < 0 ? caminho : caminho.mid(pos + 1);
}

QString getFileNameFromPath(const QFileInfo &arquivo)
{
    return arquivo.fileName();
}

QStringList getDirectoryFiles(const QString &pasta)
{
    const QDir dir(pasta);
    // A missing folder would otherwise look like an empty one in the list.
    if (!dir.exists())
        throw Excecao(QStringLiteral("Pasta não existe: ") + pasta);
    QStringList arquivos;
    const QStringList nomes = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &nome : nomes)
        arquivos << juntarPaths(pasta, nome);
    return arquivos;
}

QStringList getDirectoryFilesNames(const QString &pasta)
{
    QStringList nomes;
    for (const QString &arquivo : getDirectoryFiles(pasta))
        nomes << getFileNameFromPath(arquivo);
    return nomes;
}

void copyFilesToDirectory(const QStringList &arquivos, const QString &pasta)
{
    QStringList nomes;
    for (const QString &arquivo : arquivos)
        nomes << QFileInfo(arquivo).fileName();
    logger().i(QStringLiteral("copyFilesToDirectory: Iniciando cópia de (") +
               nomes.join(QStringLiteral(", ")) + QStringLiteral(") para: ") + pasta);
    for (const QString &arquivo : arquivos) {
        const QString destino = juntarPaths(pasta, QFileInfo(arquivo).fileName());
        // Copying a file onto itself would end with its only copy being removed, so it is skipped.
        // The comparison is between absolute paths as text and does not resolve links.
        if (QFileInfo(destino).absoluteFilePath() == QFileInfo(arquivo).absoluteFilePath())
            continue;
        // Copy next to the target first so that a failed copy never destroys the old file.
        const QString temporario = destino + QStringLiteral(".copia");
        // QFile::copy refuses to overwrite, so a leftover from an interrupted run would block the
        // copy.
        QFile::remove(temporario);
        if (!QFile::copy(arquivo, temporario))
            throw Excecao(QStringLiteral("Falha ao copiar ") + arquivo + QStringLiteral(" para ") + pasta);
        // QFile::rename does not replace an existing file either, so the name must be free.
        QFile::remove(destino);
        if (!QFile::rename(temporario, destino)) {
            QFile::remove(temporario);
            throw Excecao(QStringLiteral("Falha ao copiar ") + arquivo + QStringLiteral(" para ") + pasta);
        }
    }
    logger().i(QStringLiteral("copyFilesToDirectory: Cópia concluída."));
}

QString changeFileNameOnly(const QString &arquivo, const QString &novoNome)
{
    const qsizetype pos = arquivo.lastIndexOf(kSeparador);
    // Without a separator pos is -1 and the folder part is empty, so a bare name is renamed in the
    // current directory. An existing destination makes the rename fail and throw.
    const QString destino = arquivo.left(pos + 1) + novoNome;
    if (!QFile::rename(arquivo, destino))
        throw Excecao(QStringLiteral("Falha ao renomear ") + arquivo + QStringLiteral(" para ") + destino);
    return destino;
}

// Reads 1 MiB at a time, so memory use does not grow with the file. A read error part way gives no
// digest rather than one of a partial file; an empty file does have a digest.
std::optional<QString> md5Arquivo(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 lidos = arquivo.read(bloco.data(), bloco.size());
        if (lidos < 0)
            return std::nullopt;
        if (lidos == 0)
            break;
        hash.addData(QByteArrayView(bloco.constData(), lidos));
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> getFileMd5Hash(const QString &caminho)
{
    if (!QFileInfo::exists(caminho))
        return std::nullopt;
    const auto digest = md5Arquivo(caminho);
    if (digest)
        logger().i(QStringLiteral("getFileMd5Hash: ") + caminho + QStringLiteral(" - MD5: ") + *digest);
    return digest;
}

bool checkFilesEquality(const QString &a, const QString &b)
{
    // Sizes are not compared first, so readable files are both hashed to the end, with a log line
    // each.
    return getFileMd5Hash(a) == getFileMd5Hash(b);
}
