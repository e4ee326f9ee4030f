#pragma once

#include "db/OrigemVoto.h"
#include "db/SatisfacaoEvento.h"

#include <optional>

// Stores one vote as a new row in its own transaction through the process's write queue: at
// once when the database is free (the returned record then has its id), else kept in order and
// written as soon as another process releases the lock (no id yet). A failure other than a busy
// database reaches the caller. With an `origem` that says anything, its row (votoOrigem) is
// written in the same transaction under the vote's new id: both are stored or neither.
SatisfacaoEvento atualizarSatisfacaoEvento(const std::optional<QString> &codigoBarra, int notaAvaliada,
                                           const QString &dataEmitida, int horaCheia,
                                           const QString &terminalEmitida,
                                           const std::optional<OrigemVoto> &origem = std::nullopt);
