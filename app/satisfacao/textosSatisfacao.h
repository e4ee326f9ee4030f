#pragma once

#include "satisfacao/ContagemNotas.h"

#include <QString>

#include <optional>

// How the satisfaction figures are written for the operator (pt_BR), the same on the command
// line, the screen and the spreadsheet. Indexes and differences are whole points; a negative
// number takes the minus sign "−".
namespace TextosSatisfacao {
// "+35", "−20", "0"; "—" for none.
QString indice(std::optional<double> valor);
// Average grade with one decimal and a comma: "3,9"; "—" for none.
QString media(std::optional<double> valor);
// A difference in points: "+5", "−12", "0"; "—" for none.
QString diferenca(std::optional<double> valor);
// "↑" up, "↓" down, "=" unchanged (in whole points), "" for none.
QString seta(std::optional<double> diferenca);
// "em relação aos 7 dias anteriores" / "em relação ao dia anterior".
QString comparacao(qint64 dias);
// The trend in words: "−12 pontos em relação aos 7 dias anteriores", "+1 ponto em relação ao
// dia anterior", "sem variação em relação aos 7 dias anteriores", or, when either period had no
// votes, "sem votos para comparar nos 7 dias anteriores".
QString tendencia(std::optional<double> diferenca, qint64 dias);
// The difference shown beside two whole-point indexes: the rounded index now minus the rounded
// index before, so the three numbers on screen agree (the data outputs keep the exact one).
std::optional<double> diferencaExibida(const ContagemNotas &agora, const ContagemNotas &antes);
// "1 voto", "12 votos".
QString votos(qint64 quantidade);
} // namespace TextosSatisfacao
