/*
 * Maps the satisfaction levels to a grade, a label and a colour, and a grade back to its level.
 * Levels are declared best first while grades rise with quality, so both conversions subtract from
 * 5 and stay inverse only while the enum keeps its order.
 */
#include "satisfacao/NivelSatisfacao.h"

#include "base/Excecao.h"

const QList<NivelSatisfacao> &Niveis::todos()
{
    static const QList<NivelSatisfacao> lista{NivelSatisfacao::Otimo, NivelSatisfacao::Bom,
                                              NivelSatisfacao::Regular, NivelSatisfacao::Ruim,
                                              NivelSatisfacao::Pessimo};
    return lista;
}

int Niveis::nota(NivelSatisfacao nivel)
{
    // Otimo has the value 0 and gives 5; Pessimo has 4 and gives 1.
    return 5 - static_cast<int>(nivel);
}

QString Niveis::label(NivelSatisfacao nivel)
{
    switch (nivel) {
    case NivelSatisfacao::Otimo:
        return QStringLiteral("Ótimo");
    case NivelSatisfacao::Bom:
        return QStringLiteral("Bom");
    case NivelSatisfacao::Regular:
        return QStringLiteral("Regular");
    case NivelSatisfacao::Ruim:
        return QStringLiteral("Ruim");
    case NivelSatisfacao::Pessimo:
        return QStringLiteral("Péssimo");
    }
    return {};
}

QColor Niveis::cor(NivelSatisfacao nivel)
{
    switch (nivel) {
    case NivelSatisfacao::Otimo:
        return QColor(0x69, 0xF0, 0xAE);
    case NivelSatisfacao::Bom:
        return QColor(0x44, 0x8A, 0xFF);
    case NivelSatisfacao::Regular:
        return QColor(0xEE, 0xFF, 0x41);
    case NivelSatisfacao::Ruim:
        return QColor(0xFF, 0xAB, 0x40);
    case NivelSatisfacao::Pessimo:
        return QColor(0xFF, 0x52, 0x52);
    }
    // Only a value outside the enum gets here; the default QColor is an invalid colour.
    return {};
}

NivelSatisfacao Niveis::getByValue(int nota)
{
    if (nota < 1 || nota > 5)
        throw Excecao(QStringLiteral("Nota de satisfação inválida: ") + QString::number(nota));
    return static_cast<NivelSatisfacao>(5 - nota);
}

ContagemNiveis DefaultChartMap()
{
    // Entering each level with 0 keeps levels without votes in the map, so a walk over it yields
    // all five, best first, as std::map sorts by enum value.
    ContagemNiveis mapa;
    for (NivelSatisfacao n : Niveis::todos())
        mapa[n] = 0;
    return mapa;
}
