#pragma once

#include "satisfacao/FalhaExportarRelatorio.h"
#include "satisfacao/RelatorioDia.h"
#include "satisfacao/RelatorioHora.h"

#include <QString>

namespace ExportacaoRelatorio {
inline const QString nomeArquivo = QStringLiteral("exportRelatorio.xlsx");
inline const QString titulo = QStringLiteral("Total de Avaliações");
inline const QString primeiraColunaDia = QStringLiteral("Dia da Semana");
inline const QString primeiraColunaHora = QStringLiteral("Horário");
} // namespace ExportacaoRelatorio

// Writes both reports into `pasta`/exportRelatorio.xlsx, replacing an earlier file, and returns
// its path. The workbook is written to a temporary file in the same folder and then renamed
// over the target, so a failed export never leaves a half-written spreadsheet behind.
// Logs the start and the success; on failure logs `linhaLog()` at error level and throws a
// FalhaExportarRelatorio (ArquivoAbertoException when the target refused access), whose
// `aviso()` the caller shows.
QString exportarRelatorios(const QString &pasta, const RelatorioDia &dia, const RelatorioHora &hora);
