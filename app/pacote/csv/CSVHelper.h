#pragma once

#include "base/Excecao.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Failure of a CSV read or write whose text is shown to the operator unchanged.
class CSVException : public Excecao
{
public:
    using Excecao::Excecao;
    LUMIVOX_EXCECAO(CSVException)
};

// The line cut at every separator, each piece trimmed. No quoting: a field never holds the
// separator.
QStringList csvParaLista(const QString &linha, const QString &separador = QStringLiteral(";"));

// Items joined by the separator. A null QString (or nullopt) is an absent item: written as an
// empty field, or left out when removerBrancosENull is set (empty texts are always kept).
QString listaParaCSV(const QList<std::optional<QString>> &itens, bool removerBrancosENull = false,
                     const QString &separador = QStringLiteral(";"));
QString listaParaCSV(const QStringList &itens, bool removerBrancosENull = false,
                     const QString &separador = QStringLiteral(";"));

std::optional<QString> getListElementOrNull(const QStringList &lista, qsizetype indice);

// A CSV file located by name in the data folder's "csv" folder.
class CSVHelper
{
public:
    explicit CSVHelper(QString nomeArquivo);
    virtual ~CSVHelper() = default;

    const QString &nomeArquivo() const { return m_nomeArquivo; }
    // The csv folder; throws CSVException when no data folder is set.
    QString _csvPath() const;
    QString localFile() const;

private:
    QString m_nomeArquivo;
};

class CSVHelperImport : public CSVHelper
{
public:
    // Called with the trimmed fields of one line; answers true when it accepted the row.
    using TratadorLinha = std::function<bool(const QStringList &campos)>;

    CSVHelperImport(QString nomeArquivo, TratadorLinha tratador);

    // Reads the whole file (it must exist) and answers the number of accepted rows.
    int exportarCSV() const;
    // The same over the file's text already read (UTF-8 decoded by the caller).
    int exportarTexto(const QString &texto) const;

private:
    TratadorLinha m_tratador;
};

class CSVHelperExporter : public CSVHelper
{
public:
    // Answers the fields of the next row, or nullopt when there are no more rows. A null
    // QString inside the row is written as an empty field.
    using FonteLinhas = std::function<std::optional<QStringList>()>;

    CSVHelperExporter(QString nomeArquivo, FonteLinhas fonte);

    // Writes the whole file after the open-file guard; answers the number of rows written.
    int salvarCSV() const;

private:
    FonteLinhas m_fonte;
};

// Refuses (CSVException) when a campaign file cannot be opened for appending, typically
// because another program holds it. Creates missing campaign files, empty.
void verificarArquivosCampanhaLivres(const QString &pastaCsv);
