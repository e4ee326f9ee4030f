#pragma once

#include "satisfacao/FalhaExportarRelatorio.h"
#include "satisfacao/RelatorioAgrupado.h"
#include "satisfacao/RelatorioDia.h"
#include "satisfacao/RelatorioHora.h"

#include <QString>

namespace ExportacaoRelatorio {
inline const QString nomeArquivo = QStringLiteral("exportRelatorio.xlsx");
inline const QString titulo = QStringLiteral("Total de Avaliações");
inline const QString primeiraColunaDia = QStringLiteral("Dia da Semana");
inline const QString primeiraColunaHora = QStringLiteral("Horário");
// The groupings that get a sheet of their own after the first one, in this order.
inline QList<Agrupamento> agrupamentosDaPlanilha()
{
    return {Agrupamento::Produto, Agrupamento::Terminal, Agrupamento::Dia};
}
} // namespace ExportacaoRelatorio

// Writes both reports into `pasta`/exportRelatorio.xlsx, replacing an earlier file, and returns
// its path. The first sheet holds both reports as it always did; each grouped report of
// `agrupados` whose grouping is one of agrupamentosDaPlanilha() follows on a sheet of its own
// ("Produtos", "Terminais", "Dias"), in that order. The workbook is written to a temporary file in the same
// folder and then renamed over the target, so a failed export never leaves a half-written spreadsheet behind.
// Logs the start and the success; on failure logs `linhaLog()` at error level and throws a
// FalhaExportarRelatorio (ArquivoAbertoException when the target refused access), whose
// `aviso()` the caller shows.
QString exportarRelatorios(const QString &pasta, const RelatorioDia &dia, const RelatorioHora &hora,
                           const QList<RelatorioAgrupado> &agrupados = {});
