/*
 * Looks up product names in a CSV file and writes them into a report grouped by product. The keys
 * of the groups are collected first, so that one pass over the file serves the whole report.
 * Groups without a key or without a match keep the name they had.
 */
#include "satisfacao/nomesProdutos.h"

#include "pacote/arquivosUtils.h"
#include "pacote/csv/CSVHelper.h"
#include "pacote/pastaDados.h"

#include <QFile>

QHash<QString, QString> lerNomesProdutos(const QString &arquivo, const QSet<QString> &codigos)
{
    QHash<QString, QString> nomes;
    if (arquivo.isEmpty() || codigos.isEmpty())
        return nomes;
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        return nomes;
    // Stops once each code has a name; the file is read to its end only when some code stays
    // unnamed.
    while (!entrada.atEnd() && nomes.size() < codigos.size()) {
        // LF, CR LF and a lone CR all end a line, as the data folder's reader takes them.
        const QByteArray bloco = entrada.readLine(1 << 20);
        // A line ending in CR LF splits into its text and a lone "\n", which chopped(1) then
        // empties.
        for (const QByteArray &linha : bloco.split('\r')) {
            const QStringList campos =
                csvParaLista(QString::fromUtf8(linha.endsWith('\n') ? linha.chopped(1) : linha));
            // A line with an empty name is skipped, so a later line may still name that code;
            // after that the first name stays.
            if (campos.size() < 2 || campos.at(1).isEmpty() || !codigos.contains(campos.at(0)) ||
                nomes.contains(campos.at(0)))
                continue;
            nomes.insert(campos.at(0), campos.at(1));
        }
    }
    return nomes;
}

void aplicarNomesProdutos(RelatorioAgrupado &relatorio, const QString &arquivo)
{
    if (relatorio.agrupamento != Agrupamento::Produto)
        return;
    QSet<QString> codigos;
    for (const GrupoSatisfacao &g : std::as_const(relatorio.grupos)) {
        if (!g.semChave)
            codigos.insert(g.chave);
    }
    const QHash<QString, QString> nomes = lerNomesProdutos(arquivo, codigos);
    for (GrupoSatisfacao &g : relatorio.grupos) {
        const auto it = nomes.constFind(g.chave);
        // The key of a group without one was not collected, but its text could still equal another
        // group's code.
        if (!g.semChave && it != nomes.cend())
            g.nome = *it;
    }
}

QString arquivoProdutosDaPastaDados()
{
    const auto pasta = getParametroPastaCSV();
    return pasta ? juntarPaths(*pasta, QStringLiteral("produto.csv")) : QString();
}
