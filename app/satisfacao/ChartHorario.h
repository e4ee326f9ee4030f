#pragma once

#include <QString>

// Hour keys of the report; the value is the hour of the day.
enum class ChartHorario {
    Zero,
    Um,
    Dois,
    Tres,
    Quatro,
    Cinco,
    Seis,
    Sete,
    Oito,
    Nove,
    Dez,
    Onze,
    Doze,
    Treze,
    Quatorze,
    Quinze,
    Dezesseis,
    Dezessete,
    Dezoito,
    Dezenove,
    Vinte,
    VUm,
    VDois,
    VTres
};

namespace Horarios {
int hora(ChartHorario chave);
// "09:00 - 10:00"; the last is "23:00 - 00:00".
QString label(ChartHorario chave);
} // namespace Horarios

// Throws Excecao for an hour outside 0 to 23.
ChartHorario getChartHorarioByInt(int hora);
