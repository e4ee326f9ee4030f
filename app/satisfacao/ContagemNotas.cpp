/*
 * Computes the index and the average grade from vote counts, returning none before either division
 * could run on zero votes.
 */
#include "satisfacao/ContagemNotas.h"

std::optional<double> indiceSatisfacao(qint64 positivos, qint64 negativos, qint64 votos)
{
    if (votos <= 0)
        return std::nullopt;
    // With 7 positive and 2 negative of 10 votes, (7 - 2) * 100 / 10 gives 50.
    return double(positivos - negativos) * 100.0 / double(votos);
}

std::optional<double> ContagemNotas::media() const
{
    const qint64 n = votos();
    if (n == 0)
        return std::nullopt;
    qint64 soma = 0;
    for (int g = 1; g <= 5; ++g)
        soma += g * nota(g);
    return double(soma) / double(n);
}
