#pragma once

#include <QList>
#include <QString>

// Weekday keys of the report, Monday first.
enum class ChartDiaSemana { Segunda, Terca, Quarta, Quinta, Sexta, Sabado, Domingo };

namespace DiasSemana {
const QList<ChartDiaSemana> &todos();
QString label(ChartDiaSemana dia);
QString nomeIngles(ChartDiaSemana dia);
} // namespace DiasSemana

// The first key whose English name or label equals the text; throws Excecao when none does.
ChartDiaSemana getChartDiaSemanaByString(const QString &texto);
