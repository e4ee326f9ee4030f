#pragma once

#include "satisfacao/ContagemNotas.h"
#include "satisfacao/PeriodoRelatorio.h"

#include <QList>
#include <QString>

#include <optional>

// How the votes of a period are grouped.
enum class Agrupamento { Produto, Terminal, Loja, Dia };

namespace Agrupamentos {
const QList<Agrupamento> &todos();
// "produto", "terminal", "loja", "dia": the command line's and the JSON's name.
QString nome(Agrupamento agrupamento);
std::optional<Agrupamento> deNome(const QString &nome);
// Column title of the group: "Produto", "Terminal", "Loja", "Dia".
QString titulo(Agrupamento agrupamento);
} // namespace Agrupamentos

// One group of a grouped report with its figures now and in the previous period.
struct GrupoSatisfacao
{
    // The product code, the terminal's name, the shop's name, or the day as "yyyy-MM-dd".
    // Empty for the votes without one (semChave): "sem código", "loja desconhecida", a
    // terminal that sent no name.
    QString chave;
    bool semChave = false;
    // What the reports show: the code, the name, "sem código", "dd/MM/yyyy"...
    QString rotulo;
    // Products only: the name given by csv/produto.csv.
    std::optional<QString> nome;
    ContagemNotas atual;
    ContagemNotas anterior;

    // Index now minus index before, in points; none when either period had no votes.
    std::optional<double> diferenca() const;
};

// The votes of a period grouped one way, with the same figures for the previous period of the
// same length. A plain value: it does not know where it was counted (this program's database
// here; a central database can fill the same structure), and every writer (text, JSON, CSV,
// spreadsheet, screen) reads only this.
struct RelatorioAgrupado
{
    Agrupamento agrupamento = Agrupamento::Produto;
    PeriodoRelatorio periodo;
    PeriodoRelatorio periodoAnterior;
    // A group with fewer votes than this is listed but not ranked.
    int minimoVotos = 10;
    ContagemNotas total;
    ContagemNotas totalAnterior;
    // After ordenar(): the ranked groups worst first, then the others (days: in date order).
    QList<GrupoSatisfacao> grupos;

    bool classificado(const GrupoSatisfacao &grupo) const
    {
        return grupo.atual.votos() > 0 && grupo.atual.votos() >= minimoVotos;
    }
    // 1 for the worst ranked group; none for a group below the minimum (and for days).
    std::optional<int> posicao(qsizetype indice) const;
    std::optional<double> diferencaTotal() const;
    // Sorts the groups: ranked ones by index (lowest first), more votes first on a tie, then
    // the label; then the unranked ones by votes and label. Days keep the calendar order.
    void ordenar();
};
