#pragma once

#include "db/ConexaoLeitura.h"
#include "satisfacao/RelatorioAgrupado.h"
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
    // The grouped reports with their trend, when they were asked for (calcularRelatoriosCompletos).
    QList<RelatorioAgrupado> agrupados;
    // Why the grouped reports are missing when their source failed (the chain's central database
    // unreachable); empty otherwise.
    QString avisoAgrupados;

    // The grouped report of that grouping, or nullptr.
    const RelatorioAgrupado *agrupado(Agrupamento agrupamento) const;
};

// What the grouped reports need besides the period.
struct OpcoesAgrupados
{
    QList<Agrupamento> agrupamentos = Agrupamentos::todos();
    int minimoVotos = 10;
    // The product file whose names label the products; empty for codes only.
    QString arquivoProdutos;
};

// Counts the votes of [inicio, fim] on a read-only connection of its own (contarVotos) and fills
// both reports; logs every vote a report skips, the weekday report's first, as updateConteudo
// does. Safe on any thread. nullopt when `cancelar` was set meanwhile; failures are Excecao.
std::optional<RelatoriosSatisfacao>
calcularRelatoriosSatisfacao(const QDateTime &inicio, const QDateTime &fim,
                             const std::atomic_bool *cancelar = nullptr,
                             const QString &caminhoBanco = ConexaoLeitura::caminhoBanco());

// The same, plus the grouped reports of the days of [inicio, fim] with the previous period's
// figures (contarAgrupado) and the products' names: everything the screen and the spreadsheet show.
std::optional<RelatoriosSatisfacao>
calcularRelatoriosCompletos(const QDateTime &inicio, const QDateTime &fim, const OpcoesAgrupados &opcoes,
                            const std::atomic_bool *cancelar = nullptr,
                            const QString &caminhoBanco = ConexaoLeitura::caminhoBanco());

// The pool where the reports are counted: one thread of its own, so a year of votes never runs on
// the event loop nor holds a thread of the global pool (Qt's painting waits on that one).
QThreadPool &poolRelatorios();
