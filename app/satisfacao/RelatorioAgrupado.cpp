/*
 * Names the groupings, compares the index between two periods, and sorts and ranks the groups.
 * posicao() reads a rank straight off the list index, so it is right only after ordenar() has run
 * and while grupos and minimoVotos stay unchanged.
 */
#include "satisfacao/RelatorioAgrupado.h"

#include <algorithm>

namespace Agrupamentos {

const QList<Agrupamento> &todos()
{
    static const QList<Agrupamento> lista{Agrupamento::Produto, Agrupamento::Terminal, Agrupamento::Loja,
                                          Agrupamento::Dia};
    return lista;
}

QString nome(Agrupamento agrupamento)
{
    switch (agrupamento) {
    case Agrupamento::Produto:
        return QStringLiteral("produto");
    case Agrupamento::Terminal:
        return QStringLiteral("terminal");
    case Agrupamento::Loja:
        return QStringLiteral("loja");
    case Agrupamento::Dia:
        break;
    }
    return QStringLiteral("dia");
}

std::optional<Agrupamento> deNome(const QString &texto)
{
    for (Agrupamento a : todos()) {
        if (nome(a) == texto)
            return a;
    }
    return std::nullopt;
}

QString titulo(Agrupamento agrupamento)
{
    switch (agrupamento) {
    case Agrupamento::Produto:
        return QStringLiteral("Produto");
    case Agrupamento::Terminal:
        return QStringLiteral("Terminal");
    case Agrupamento::Loja:
        return QStringLiteral("Loja");
    case Agrupamento::Dia:
        break;
    }
    return QStringLiteral("Dia");
}

} // namespace Agrupamentos

std::optional<double> GrupoSatisfacao::diferenca() const
{
    const auto agora = atual.indice();
    const auto antes = anterior.indice();
    if (!agora || !antes)
        return std::nullopt;
    // Going from -10 to 15 gives 25 points; a positive result means the index rose.
    return *agora - *antes;
}

std::optional<int> RelatorioAgrupado::posicao(qsizetype indice) const
{
    // The bounds tests come before classificado() so that at() is never called with an index
    // outside the list.
    if (agrupamento == Agrupamento::Dia || indice < 0 || indice >= grupos.size() ||
        !classificado(grupos.at(indice)))
        return std::nullopt;
    // Ranked groups come first, so the position is the index among them.
    return int(indice) + 1;
}

std::optional<double> RelatorioAgrupado::diferencaTotal() const
{
    const auto agora = total.indice();
    const auto antes = totalAnterior.indice();
    if (!agora || !antes)
        return std::nullopt;
    return *agora - *antes;
}

void RelatorioAgrupado::ordenar()
{
    if (agrupamento == Agrupamento::Dia) {
        // Day keys are "yyyy-MM-dd", so plain text order is calendar order.
        std::stable_sort(
            grupos.begin(), grupos.end(),
            [](const GrupoSatisfacao &a, const GrupoSatisfacao &b) { return a.chave < b.chave; });
        return;
    }
    const auto rotuloAntes = [](const GrupoSatisfacao &a, const GrupoSatisfacao &b) {
        // The group without a key ("sem código") after the named ones of equal standing.
        if (a.semChave != b.semChave)
            return b.semChave;
        // Labels the locale holds equal are told apart by key, which keeps the order independent
        // of how the groups came in.
        const int c = a.rotulo.localeAwareCompare(b.rotulo);
        return c != 0 ? c < 0 : a.chave < b.chave;
    };
    std::stable_sort(grupos.begin(), grupos.end(), [&](const GrupoSatisfacao &a, const GrupoSatisfacao &b) {
        const bool ca = classificado(a);
        const bool cb = classificado(b);
        // With a minimum of 10, a group with 9 votes goes after one with 10, however low its
        // index.
        if (ca != cb)
            return ca;
        if (ca) {
            // A ranked group has at least one vote even when minimoVotos is 0, so indice() holds a
            // value here.
            const double ia = *a.atual.indice();
            const double ib = *b.atual.indice();
            if (ia != ib)
                return ia < ib;
        }
        // Reached by ranked groups with equal indexes and by two unranked groups, whose indexes
        // are not compared.
        if (a.atual.votos() != b.atual.votos())
            return a.atual.votos() > b.atual.votos();
        return rotuloAntes(a, b);
    });
}
