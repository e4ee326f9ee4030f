/*
 * Keeps the image list in step between rows in memory and a semicolon CSV file. Reading hands each
 * line to a callback that appends a row; writing first drops the rows whose name would break the
 * line format, then feeds the rest to the exporter one per call. Both directions share the file
 * name kListaImagensCsv and the field order name, hash, reduced hash.
 */
#include "pacote/csv/CadastroImagemModel.h"

#include "logs/loggers.h"
#include "pacote/csv/CSVHelper.h"

#include <QFileInfo>

QString CadastroImagemModel::toString() const
{
    return nomeImagem + QLatin1Char(';') + hashImagem.value_or(QString()) + QLatin1Char(';') +
           hashReduzido.value_or(QString());
}

bool nomeCabeNaListaImagens(const QString &nome)
{
    for (const QChar c : nome)
        if (c == QLatin1Char(';') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            return false;
    return true;
}

// Backslashes already in the name stay as they are, so the result is for reading and cannot be
// turned back into the name.
QString nomeImagemLegivel(QString nome)
{
    return nome.replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QChar(0), QStringLiteral("\\0"));
}

QList<CadastroImagemModel> carregarModelImagensCSV()
{
    QList<CadastroImagemModel> lista;
    CSVHelperImport leitor(kListaImagensCsv, [&lista](const QStringList &campos) {
        if (campos.size() < 2)
            return false;
        // An empty second field loads as a present but empty hashImagem, so a hash saved as absent
        // does not come back as nullopt.
        lista << CadastroImagemModel{campos.at(0), campos.at(1), getListElementOrNull(campos, 2)};
        return true;
    });
    if (!QFileInfo::exists(leitor.localFile()))
        return lista;
    leitor.exportarCSV();
    return lista;
}

void salvarModeloCadastroImagemCSV(const QList<CadastroImagemModel> &linhas)
{
    // A name the format cannot hold would split its line, or add fields that the terminals read
    // as hashes.
    QList<CadastroImagemModel> lista;
    lista.reserve(linhas.size());
    for (const CadastroImagemModel &m : linhas) {
        if (nomeCabeNaListaImagens(m.nomeImagem))
            lista << m;
        else
            logger().w(
                QStringLiteral("Imagem deixada fora da lista de imagens, nome com \";\", quebra de linha "
                               "ou caractere nulo: ") +
                nomeImagemLegivel(m.nomeImagem));
    }
    logger().i(QStringLiteral("ModeloCadastroImagemCSV: Salvando cadastro imagem, numero de imagem:") +
               QString::number(lista.size()));
    // Captured by reference and moved on by each call, so the exporter gets the rows in list order
    // and then nullopt.
    qsizetype proxima = 0;
    CSVHelperExporter escritor(kListaImagensCsv, [&]() -> std::optional<QStringList> {
        if (proxima >= lista.size())
            return std::nullopt;
        const CadastroImagemModel &m = lista.at(proxima++);
        return QStringList{m.nomeImagem, m.hashImagem.value_or(QString()),
                           m.hashReduzido.value_or(QString())};
    });
    escritor.salvarCSV();
}
