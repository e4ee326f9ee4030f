#pragma once

#include "db/SatisfacaoEvento.h"

#include <optional>

// Stores one vote as a new row in its own transaction; returns once it is committed and
// lets a failing save reach the caller.
SatisfacaoEvento atualizarSatisfacaoEvento(const std::optional<QString> &codigoBarra, int notaAvaliada,
                                           const QString &dataEmitida, int horaCheia, const QString &terminalEmitida);
