/*
 * Converts between hour keys and integers by plain casts, which works because the enum counts up
 * from 0 without gaps; the range check must precede the cast back.
 */
#include "satisfacao/ChartHorario.h"

#include "base/Excecao.h"

int Horarios::hora(ChartHorario chave)
{
    return static_cast<int>(chave);
}

QString Horarios::label(ChartHorario chave)
{
    const int h = hora(chave);
    return QStringLiteral("%1:00 - %2:00")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg((h + 1) % 24, 2, 10, QLatin1Char('0'));
}

ChartHorario getChartHorarioByInt(int hora)
{
    if (hora < 0 || hora > 23)
        throw Excecao(QStringLiteral("Hora inválida: ") + QString::number(hora));
    return static_cast<ChartHorario>(hora);
}
