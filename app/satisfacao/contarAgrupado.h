#pragma once

#include "satisfacao/RelatorioAgrupado.h"

#include <QList>

#include <atomic>
#include <optional>

class ConexaoLeitura;

// The grouped reports of a period and of the previous period of the same length, counted in one
// pass over the votes of both (the dataEmitida index), keeping one set of counters per group:
// memory grows with the products, terminals and shops, never with the votes.
//
// A vote counts where the weekday report counts it: its dataEmitida lies between the period's
// bounds (as text, like the period query) and reads as a date, and its grade is 1 to 5. Its day
// is the date read from dataEmitida (the accepted patterns, text after the last field ignored);
// its shop is the one its terminal named when the vote arrived (votoOrigem), else the register's
// shop of a terminal of that name (the one seen last), else none ("loja desconhecida").
//
// Answers the reports in the order asked, ordered (RelatorioAgrupado::ordenar) and with the
// products' codes as labels (aplicarNomesProdutos adds the names); nullopt as soon as it sees
// `cancelar` set. Failures are FalhaBanco.
std::optional<QList<RelatorioAgrupado>> contarAgrupado(ConexaoLeitura &conexao,
                                                       const PeriodoRelatorio &periodo,
                                                       const QList<Agrupamento> &agrupamentos,
                                                       int minimoVotos,
                                                       const std::atomic_bool *cancelar = nullptr);

// The labels of the groups without a key.
namespace RotulosGrupos {
inline const QString semCodigo = QStringLiteral("sem código");
inline const QString lojaDesconhecida = QStringLiteral("loja desconhecida");
inline const QString terminalSemNome = QStringLiteral("(sem nome)");
} // namespace RotulosGrupos
