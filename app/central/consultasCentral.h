#pragma once

#include "db/TerminalRegistrado.h"
#include "terminais/estadoTerminal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ConexaoCentral;

// The head office's reads of the central database. Aggregations run in PostgreSQL (GROUP BY on
// the server); only their rows come back.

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

enum class AgrupamentoCentral { Loja, Produto, Terminal, Dia };

// Votes of valid grades (1 to 5) and their count per grade, index 0 for grade 1.
struct ContagemNotas
{
    qint64 votos = 0;
    std::array<qint64, 5> notas{};
};

struct LinhaAgregadaCentral
{
    // Loja: {code}; Produto: {code} or {} for votes without one; Terminal: {shop, name};
    // Dia: {"yyyy-MM-dd"}.
    QStringList chave;
    bool semCodigo = false; // Produto: the votes stored without a product code
    ContagemNotas periodo;
    ContagemNotas anterior; // the period of the same length just before (not for Dia)
};

// The period de..ate (the shops' local dates, both included) and the one before it, grouped on
// the server; optionally one shop only. Grades outside 1 to 5 are left out, as in the shop's
// reports. Rows in the order of their key.
QList<LinhaAgregadaCentral> agregarVotosCentral(ConexaoCentral &conexao, AgrupamentoCentral agrupamento,
                                                const QDate &de, const QDate &ate,
                                                const std::optional<QString> &loja = std::nullopt);
