#pragma once

#include <QNetworkReply>
#include <QString>

#include <optional>

// What the vendor server's answer came to, as much as decides whether it may become a firmware file.
struct RespostaDownload
{
    int status = 0; // HTTP status; 0 when no HTTP answer came
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
    std::optional<qint64> tamanhoAnunciado; // Content-Length, when sent
    qint64 recebidos = 0;
    bool falhaEscrita = false; // the temporary file did not take every byte
};

// Why the answer must not become a firmware file, in the operator's words; none when it may.
// Only a whole 200 answer written whole qualifies: a truncated file must never reach a terminal.
std::optional<QString> motivoFalhaDownload(const RespostaDownload &resposta, const QString &host);
