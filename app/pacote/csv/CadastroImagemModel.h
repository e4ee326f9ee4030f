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
void salvarModeloCadastroImagemCSV(const QList<CadastroImagemModel> &lista);
