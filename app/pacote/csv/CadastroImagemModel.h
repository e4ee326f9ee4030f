#pragma once

#include <QList>
#include <QString>

#include <optional>

// One row of the image list "listaImagens.csv".
struct CadastroImagemModel
{
    QString nomeImagem;
    std::optional<QString> hashImagem;
    // MD5 of the resized copy; absent when no copy existed when the row was made.
    std::optional<QString> hashReduzido;

    QString toString() const;
    bool operator==(const CadastroImagemModel &) const = default;
};

inline const QString kListaImagensCsv = QStringLiteral("listaImagens.csv");

// Rows of "listaImagens.csv" in file order; empty when the file does not exist.
QList<CadastroImagemModel> carregarModelImagensCSV();
// Rows whose name the list cannot hold are left out, with a warning in the log.
void salvarModeloCadastroImagemCSV(const QList<CadastroImagemModel> &linhas);

// Names that "listaImagens.csv" cannot hold: a ";" splits the line into more fields, a line
// break splits the line, a NUL ends the name early for the terminals.
bool nomeCabeNaListaImagens(const QString &nome);
// The name with line breaks and NULs written as \n, \r and \0, for one-line log and warning texts.
QString nomeImagemLegivel(QString nome);
