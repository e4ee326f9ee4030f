/*
 * Binds the shared report to weekday keys and labels.
 */
#pragma once

#include "satisfacao/ChartDiaSemana.h"
#include "satisfacao/Relatorio.h"

// Votes per weekday, all seven days from Monday.
class RelatorioDia : public Relatorio<ChartDiaSemana>
{
public:
    // Called here because a base constructor would not reach this class's overrides yet.
    RelatorioDia() { resetarConteudo(); }
    ChartDiaSemana getTypeLogic(const SatisfacaoEvento &voto) const override;
    QString getChartString(ChartDiaSemana chave) const override { return DiasSemana::label(chave); }

protected:
    QList<ChartDiaSemana> chavesIniciais() const override { return DiasSemana::todos(); }
};
