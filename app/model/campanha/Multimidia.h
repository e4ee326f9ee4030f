#pragma once

#include <QString>

#include <optional>

// One media file of a campaign and the result of its last check.
struct Multimidia
{
    // File name with extension, no folder; expected in the data folder's "propaganda".
    QString nomeArquivo;
    // Width ÷ height; absent for videos and undecodable files, and before the first check.
    std::optional<double> proporcao;
    // Whether the file was in the "propaganda" folder at the last check.
    std::optional<bool> existeNaPasta;
    // False until checked; reset whenever the list is handed to the checks again.
    bool processado = false;

    Multimidia() = default;
    explicit Multimidia(QString nome)
        : nomeArquivo(std::move(nome))
    {
    }

    bool operator==(const Multimidia &) const = default;
};
