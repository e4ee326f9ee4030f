#pragma once

#include "satisfacao/ChartDiaSemana.h"
#include "satisfacao/ChartHorario.h"
#include "satisfacao/NivelSatisfacao.h"

#include <QDateTime>
#include <QList>

#include <atomic>
#include <map>
#include <optional>

class ConexaoLeitura;

struct VotoIgnorado
{
    qint64 id = 0;
    QString motivo; // the failing lookup's text
};

// The votes of a period counted per weekday and level and per hour and level, by the reports'
// own rules (RelatorioDia/RelatorioHora::getTypeLogic, Niveis::getByValue).
struct ContagemVotos
{
    // Only keys that received a vote.
    std::map<ChartDiaSemana, ContagemNiveis> porDia;
    std::map<ChartHorario, ContagemNiveis> porHora;
    // Votes each report cannot place, in ascending id order.
    QList<VotoIgnorado> ignoradosDia;
    QList<VotoIgnorado> ignoradosHora;
};

// One pass over the votes whose dataEmitida lies between `inicio` and `fim` (the period query of
// DaoSatisfacaoEvento::getListFilteredByDate, through the dataEmitida index), keeping counters
// only: memory does not grow with the votes. Gives the same counts as updateConteudo over that
// list. Answers nullopt as soon as it sees `cancelar` set. Failures are FalhaBanco.
std::optional<ContagemVotos> contarVotos(ConexaoLeitura &conexao, const QDateTime &inicio,
                                         const QDateTime &fim, const std::atomic_bool *cancelar = nullptr);
