#pragma once

#include "db/ConexaoLeitura.h"
#include "satisfacao/RelatorioDia.h"
#include "satisfacao/RelatorioHora.h"

#include <QDateTime>

#include <atomic>
#include <optional>

class QThreadPool;

// Both reports of one period, as the screen, the command line and the spreadsheet use them.
struct RelatoriosSatisfacao
{
    RelatorioDia dia;
    RelatorioHora hora;
};

// Counts the votes of [inicio, fim] on a read-only connection of its own (contarVotos) and fills
// both reports; logs every vote a report skips, the weekday report's first, as updateConteudo
// does. Safe on any thread. nullopt when `cancelar` was set meanwhile; failures are Excecao.
std::optional<RelatoriosSatisfacao>
calcularRelatoriosSatisfacao(const QDateTime &inicio, const QDateTime &fim,
                             const std::atomic_bool *cancelar = nullptr,
                             const QString &caminhoBanco = ConexaoLeitura::caminhoBanco());

// The pool where the reports are counted: one thread of its own, so a year of votes never runs on
// the event loop nor holds a thread of the global pool (Qt's painting waits on that one).
QThreadPool &poolRelatorios();
