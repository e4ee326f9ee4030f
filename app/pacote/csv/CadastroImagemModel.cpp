#include "pacote/csv/CadastroImagemModel.h"

#include "logs/loggers.h"
#include "pacote/csv/CSVHelper.h"

#include <QFileInfo>

QString CadastroImagemModel::toString() const
{
    return nomeImagem + QLatin1Char(';') + hashImagem.value_or(QString()) + QLatin1Char(';') +
           hashReduzido.value_or(QString());
}

QList<CadastroImagemModel> carregarModelImagensCSV()
{
    QList<CadastroImagemModel> lista;
    CSVHelperImport leitor(kListaImagensCsv, [&lista](const QStringList &campos) {
        if (campos.size() < 2)
            return false;
        lista << CadastroImagemModel{campos.at(0), campos.at(1), getListElementOrNull(campos, 2)};
        return true;
    });
    if (!QFileInfo::exists(leitor.localFile()))
        return lista;
    leitor.exportarCSV();
    return lista;
}

void salvarModeloCadastroImagemCSV(const QList<CadastroImagemModel> &lista)
{
    logger().i(QStringLiteral("ModeloCadastroImagemCSV: Salvando cadastro imagem, numero de imagem:") +
               QString::number(lista.size()));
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
