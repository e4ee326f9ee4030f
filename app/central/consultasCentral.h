#pragma once

#include "db/TerminalRegistrado.h"
#include "terminais/estadoTerminal.h"

#include <QList>
#include <QString>

#include <optional>

class ConexaoCentral;

// The head office's reads of the central database (the grouped reports: relatorioCentral).

// One terminal of the chain with what its shop said at its last feed.
struct TerminalCentral
{
    QString loja;     // the shop's code in the chain
    QString nomeLoja; // its display name
    TerminalRegistrado registro;
    VersoesPacotes pacotesLoja; // stamps the shop served at its last feed
    std::optional<QString> firmwareAtivo;
    qint64 informadoEm = 0; // the shop's clock at its last feed (ms since 1970), 0 when never
};
// Every terminal of every shop, by shop code and terminal name.
QList<TerminalCentral> terminaisCentral(ConexaoCentral &conexao);
