#pragma once

#include "satisfacao/RelatorioAgrupado.h"
#include "satisfacao/RelatoriosSatisfacao.h"

#include <QList>

#include <atomic>
#include <optional>

class ConexaoCentral;

// The head office's grouped reports over the whole chain, counted in PostgreSQL: one GROUP BY per
// grouping (key, period or previous period, grade → count) over the period and the previous one,
// in one read-only snapshot; only those rows come back. They fill the same RelatorioAgrupado as
// the shop's count, so every writer and screen page reads them unchanged.
//
// A vote counts as in the shop's reports: its local date-time (data_local) lies within the
// period's days and its grade is 1 to 5. Groups: shops by their code in the chain (labelled with
// their display name), products by code (none or empty: "sem código"), terminals by shop and name
// (key "CODE/name", label "name (CODE)"), days of the period (every day, with or without votes;
// the previous period's day d beside the period's day d).
//
// Answers the reports in the order asked, ordered, with the codes as product labels
// (aplicarNomesProdutos adds names); nullopt when `cancelar` was set (the running statement is
// cancelled on the server). Failures are FalhaCentral.
std::optional<QList<RelatorioAgrupado>> contarAgrupadoCentral(ConexaoCentral &conexao,
                                                              const PeriodoRelatorio &periodo,
                                                              const QList<Agrupamento> &agrupamentos,
                                                              int minimoVotos,
                                                              const std::atomic_bool *cancelar = nullptr);

// The text of one grouping's statement (tests and the bench run the same text with psql):
// $1 the period's first moment, $2 the previous period's first moment, $3 the moment after the
// period, all "yyyy-MM-dd HH:mm:ss" local times.
QByteArray sqlAgrupadoCentral(Agrupamento agrupamento);

// The satisfaction screen's chain view, on a worker: this shop's weekday and hour reports (from
// its own database, as always) and the grouped reports of the whole chain from the central
// database (`conexaoCentral`), with the products' names. A central that cannot answer leaves the
// grouped reports empty and says why in avisoAgrupados. nullopt when `cancelar` was set.
std::optional<RelatoriosSatisfacao> calcularRelatoriosRede(const QDateTime &inicio, const QDateTime &fim,
                                                           const OpcoesAgrupados &opcoes,
                                                           const QString &conexaoCentral,
                                                           const std::atomic_bool *cancelar,
                                                           const QString &caminhoBanco);
