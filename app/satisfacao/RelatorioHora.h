#pragma once

#include "satisfacao/ChartHorario.h"
#include "satisfacao/Relatorio.h"

// Votes per hour: 9 to 18 always, other hours once a vote falls into them.
class RelatorioHora : public Relatorio<ChartHorario>
{
public:
    RelatorioHora() { resetarConteudo(); }
    ChartHorario getTypeLogic(const SatisfacaoEvento &voto) const override;
    QString getChartString(ChartHorario chave) const override { return Horarios::label(chave); }
    void putIfAbsentLogic(ChartHorario chave, NivelSatisfacao nivel) { _updateEntries(chave, nivel); }

protected:
    QList<ChartHorario> chavesIniciais() const override;
};
