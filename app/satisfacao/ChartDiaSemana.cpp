#include "satisfacao/ChartDiaSemana.h"

#include "base/Excecao.h"

const QList<ChartDiaSemana> &DiasSemana::todos()
{
    static const QList<ChartDiaSemana> lista{
        ChartDiaSemana::Segunda, ChartDiaSemana::Terca,  ChartDiaSemana::Quarta, ChartDiaSemana::Quinta,
        ChartDiaSemana::Sexta,   ChartDiaSemana::Sabado, ChartDiaSemana::Domingo};
    return lista;
}

QString DiasSemana::label(ChartDiaSemana dia)
{
    static const QStringList labels{QStringLiteral("Segunda-Feira"), QStringLiteral("Terça-Feira"),
                                    QStringLiteral("Quarta-Feira"),  QStringLiteral("Quinta-Feira"),
                                    QStringLiteral("Sexta-Feira"),   QStringLiteral("Sábado"),
                                    QStringLiteral("Domingo")};
    return labels.at(static_cast<int>(dia));
}

QString DiasSemana::nomeIngles(ChartDiaSemana dia)
{
    static const QStringList nomes{QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                                   QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                   QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                                   QStringLiteral("Sunday")};
    return nomes.at(static_cast<int>(dia));
}

ChartDiaSemana getChartDiaSemanaByString(const QString &texto)
{
    // The match is exact, case and accents included: "Saturday" and "Sábado" both give Sabado,
    // while "Sabado" reaches the throw.
    for (ChartDiaSemana dia : DiasSemana::todos()) {
        if (DiasSemana::nomeIngles(dia) == texto || DiasSemana::label(dia) == texto)
            return dia;
    }
    throw Excecao(QStringLiteral("Dia da semana desconhecido: ") + texto);
}
