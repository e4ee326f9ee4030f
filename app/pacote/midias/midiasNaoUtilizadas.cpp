/*
 * Separates the files of a media folder that the campaign CSV names from those it does not, and
 * deletes files by name. The names read from the CSV are meant as the in-use list of the filter;
 * with an empty list, each file but the marker comes out as unused.
 */
#include "pacote/midias/midiasNaoUtilizadas.h"

#include "logs/loggers.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CSVHelper.h"
#include "pacote/pastaDados.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

QStringList nomesMidiasEmUsoDoCsv()
{
    QStringList nomes;
    QSet<QString> vistos;
    CSVHelperImport leitor(QStringLiteral("CampanhaArquivos.csv"), [&](const QStringList &campos) {
        // Starts at 1 because field 0 is not a media name: a line "A;x.jpg;;x.jpg" split into four
        // fields yields just "x.jpg", the blank and the repeat being dropped.
        for (qsizetype i = 1; i < campos.size(); ++i) {
            if (!campos.at(i).isEmpty() && !vistos.contains(campos.at(i))) {
                vistos.insert(campos.at(i));
                nomes << campos.at(i);
            }
        }
        return true;
    });
    if (QFileInfo::exists(leitor.localFile()))
        leitor.exportarCSV();
    return nomes;
}

QStringList arquivosNaoUtilizados(const QString &pasta, const QStringList &emUso)
{
    const QSet<QString> usados(emUso.begin(), emUso.end());
    QStringList oferecer;
    for (const QString &nome : getDirectoryFilesNames(pasta)) {
        if (nome != PastaDados::kMarcador && !usados.contains(nome))
            oferecer << nome;
    }
    return oferecer;
}

QStringList excluirTask(const QStringList &nomes, const QString &pasta)
{
    QStringList excluidos;
    for (const QString &nome : nomes) {
        const QString caminho = juntarPaths(pasta, nome);
        if (QFile::remove(caminho))
            excluidos << nome;
        else
            logger().e(QStringLiteral("Não foi possível excluir o arquivo: ") + caminho);
    }
    return excluidos;
}
