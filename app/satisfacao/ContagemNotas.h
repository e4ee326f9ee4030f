#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

// The satisfaction index, defined here once for every report, the alert and the screen: the
// percentage of grades 4 and 5 minus the percentage of grades 1 and 2, from -100 (every grade 1
// or 2) to +100 (every grade 4 or 5); grade 3 counts in the votes only. None without votes.
std::optional<double> indiceSatisfacao(qint64 positivos, qint64 negativos, qint64 votos);

// The votes of one group (a product, a terminal, a shop, a day, a whole period) per grade.
struct ContagemNotas
{
    // porNota[g - 1] is the number of votes with grade g.
    std::array<qint64, 5> porNota{};

    // Grades outside 1 to 5 are not counted (callers never pass them).
    void adicionar(int nota, qint64 quantidade = 1)
    {
        if (nota >= 1 && nota <= 5)
            porNota[std::size_t(nota - 1)] += quantidade;
    }
    qint64 nota(int g) const { return porNota[std::size_t(g - 1)]; }
    qint64 votos() const { return porNota[0] + porNota[1] + porNota[2] + porNota[3] + porNota[4]; }
    // Average grade, 1 to 5; none without votes.
    std::optional<double> media() const;
    std::optional<double> indice() const
    {
        return indiceSatisfacao(nota(4) + nota(5), nota(1) + nota(2), votos());
    }

    ContagemNotas &operator+=(const ContagemNotas &outra)
    {
        for (std::size_t i = 0; i < porNota.size(); ++i)
            porNota[i] += outra.porNota[i];
        return *this;
    }
    bool operator==(const ContagemNotas &) const = default;
};
