#pragma once

#include "central/ConfiguracaoCentral.h"
#include "central/FalhaCentral.h"
#include "db/TerminalRegistrado.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CanceladorCentral;

// One feed of the shop's votes and terminal register to the central database. Everything here
// runs on the caller's thread and blocks (a worker's, or a command's own): the event loop only
// prepares the PedidoEnvio and takes the ResultadoEnvio.

struct PedidoEnvio
{
    ConfiguracaoCentral configuracao;
    QString caminhoBanco;                            // the shop's SQLite file
    std::array<QString, kQuantidadePacotes> pacotes; // version stamps served now
    QString firmwareAtivo;
    QString versaoPrograma;
    int tamanhoLote = 50000;
    // The cursor the caller last learnt, to count the waiting votes when the central cannot be
    // asked.
    qint64 cursorConhecido = -1;
    std::shared_ptr<CanceladorCentral> cancelador;
    // For tests: called after a batch is in the central's open transaction ("lote-copiado") and
    // after its commit ("lote-confirmado"), with the batch's number from 1.
    std::function<void(const char *etapa, int lote)> aoPasso;
};

struct ResultadoEnvio
{
    std::optional<FalhaCentral> falha; // empty when the feed ended up to date
    qint64 votosEnviados = 0;          // rows the central did not have
    int lotes = 0;                     // batches committed
    int terminaisEnviados = 0;
    int terminaisRemovidos = 0;
    qint64 cursor = -1;    // last local vote id the central confirmed; -1 when never learnt
    qint64 pendentes = -1; // local votes after the cursor at the end; -1 when not counted
    QDateTime fim;
    bool ok() const { return !falha; }
};

// Event loop: a request for this shop's own database, package stamps and active firmware.
PedidoEnvio pedidoDestaLoja(const ConfiguracaoCentral &configuracao);

// Runs the feed; a failure comes back in the result with whatever was confirmed before it, and
// the local votes still waiting are counted either way.
ResultadoEnvio executarEnvio(const PedidoEnvio &pedido);

// Local votes after cursor (all of them for a cursor below 1).
qint64 contarVotosPendentes(const QString &caminhoBanco, qint64 cursor);
// The shop's highest local vote id, 0 without votes.
qint64 maiorIdVotoLocal(const QString &caminhoBanco);

// COPY text form of one field: backslash, tab, newline and carriage return escaped, NUL dropped,
// invalid UTF-8 replaced.
void acrescentarCampoCopia(QByteArray &linha, const char *texto, qsizetype tamanho);
