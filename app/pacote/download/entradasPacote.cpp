/*
 * Turns a list of paths into the flat list of entries a package is built from. entradasDoPacote
 * sorts out files from folders and gives each folder to the recursive listarConteudoPasta, which
 * appends to the same list, so the result follows the order of the paths.
 */
#include "pacote/download/entradasPacote.h"

#include "pacote/arquivosUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Pre-order walk: each folder's "/" entry comes right before its content. Links are
// followed; a folder already on the way down is not entered again (link loops).
void listarConteudoPasta(QList<EntradaPacote> &entradas, const QString &pasta, const QString &prefixo,
                         QSet<QString> &caminho)
{
    // The canonical path resolves links, so a link back to a parent compares equal to that parent.
    const QString canonica = QFileInfo(pasta).canonicalFilePath();
    if (caminho.contains(canonica))
        return;
    caminho.insert(canonica);
    const QFileInfoList itens = QDir(pasta).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &item : itens) {
        const QString nome = prefixo + item.fileName();
        if (item.isDir()) {
            entradas << EntradaPacote{nome + QLatin1Char('/'), item.filePath(), true};
            listarConteudoPasta(entradas, item.filePath(), nome + QLatin1Char('/'), caminho);
        } else if (item.isFile()) {
            entradas << EntradaPacote{nome, item.filePath(), false};
        }
    }
    // The set holds only the current descent: two links to one folder, side by side, are both
    // listed in full.
    caminho.remove(canonica);
}

} // namespace

QList<EntradaPacote> entradasDoPacote(const QStringList &caminhos)
{
    QList<EntradaPacote> entradas;
    for (const QString &caminho : caminhos) {
        const QFileInfo info(caminho);
        if (info.isDir()) {
            QSet<QString> visitadas;
            // The given folder gets no entry of its own, so an empty one adds nothing.
            listarConteudoPasta(entradas, caminho,
                                getFileNameFromPath(QDir::cleanPath(caminho)) + QLatin1Char('/'), visitadas);
        } else if (info.isFile()) {
            entradas << EntradaPacote{info.fileName(), caminho, false};
        }
    }
    return entradas;
}
