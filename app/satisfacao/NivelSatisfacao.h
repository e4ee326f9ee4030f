#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <map>

// The five satisfaction levels, declared in the order they are always listed (best first).
enum class NivelSatisfacao { Otimo, Bom, Regular, Ruim, Pessimo };

namespace Niveis {
const QList<NivelSatisfacao> &todos();
int nota(NivelSatisfacao nivel);
QString label(NivelSatisfacao nivel);
QColor cor(NivelSatisfacao nivel);
// Throws Excecao for a grade outside 1 to 5.
NivelSatisfacao getByValue(int nota);
} // namespace Niveis

using ContagemNiveis = std::map<NivelSatisfacao, int>;
// Every level with the count 0.
ContagemNiveis DefaultChartMap();
