/*
 * Counts the chain's votes in PostgreSQL and folds the returned rows into grouped satisfaction
 * reports. For each grouping, sqlAgrupadoCentral writes the statement, whose rows carry the key
 * columns followed by period flag, grade and count, and contarAgrupadoCentral adds each row to the
 * report's totals and to its group. calcularRelatoriosRede puts these reports beside the shop's
 * own local ones and keeps the local ones when the central fails. Cancelling travels as an empty
 * optional, failures as exceptions.
 */
#include "central/relatorioCentral.h"

#include "base/Excecao.h"
#include "central/ConexaoCentral.h"
#include "central/FalhaCentral.h"
#include "logs/loggers.h"
#include "satisfacao/contarAgrupado.h"
#include "satisfacao/nomesProdutos.h"

#include <QHash>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Columns before the three common ones (period flag, grade, count).
int colunasChave(Agrupamento agrupamento)
{
    // Terminals are keyed by shop and name, since two shops may use the same terminal name.
    return agrupamento == Agrupamento::Terminal ? 2 : 1;
}

// Built as text because data_local has no time zone: the bound is compared as the shop's own wall
// clock, with no conversion by the server.
QString textoMomento(const QDate &dia)
{
    return dia.toString(Qt::ISODate) + u" 00:00:00"_s;
}

// Runs one statement; a cancel request stops it on the server and answers nullopt.
std::optional<ResultadoPg> executar(ConexaoCentral &conexao, const char *sql, const ParametrosPg &parametros,
                                    const std::atomic_bool *cancelar)
{
    if (!cancelar)
        return conexao.executar(sql, parametros);
    try {
        return conexao.executar(sql, parametros, *cancelar);
    } catch (const FalhaCentral &falha) {
        // Only a cancellation becomes an empty answer; other failures keep their exception, so the
        // caller can tell "stopped" from "could not be counted".
        if (falha.tipoFalha() == FalhaCentral::Tipo::Cancelada)
            return std::nullopt;
        throw;
    }
}

// A group per key, in the order first seen.
class GruposCentral
{
public:
    // Calls novo only for a key not seen before, with chave already set, so the caller can build
    // the label from it. The returned reference holds only until the next call, because appending
    // a group may move the list's storage.
    GrupoSatisfacao &grupo(const QString &chave, const std::function<void(GrupoSatisfacao &)> &novo)
    {
        auto it = m_indices.constFind(chave);
        if (it == m_indices.cend()) {
            GrupoSatisfacao g;
            g.chave = chave;
            novo(g);
            // The index is taken before the append, so it is the position the new group is about
            // to get. Positions stay right when the list grows, where pointers would not.
            it = m_indices.insert(chave, int(grupos.size()));
            grupos << std::move(g);
        }
        return grupos[*it];
    }

    QList<GrupoSatisfacao> grupos;

private:
    QHash<QString, int> m_indices;
};

} // namespace

// $1 does not filter; it only splits the rows into current and previous period. One scan from $2
// up to, but not including, $3 therefore serves both periods.
QByteArray sqlAgrupadoCentral(Agrupamento agrupamento)
{
    // Only fixed column names go into the text; the period's bounds are bound parameters.
    QByteArray chave;
    QByteArray grupo;
    switch (agrupamento) {
    case Agrupamento::Loja:
        chave = grupo = "loja";
        break;
    case Agrupamento::Produto:
        // The shop's reports put an empty code with the votes without one.
        chave = grupo = "nullif(codigo_barra, '')";
        break;
    case Agrupamento::Terminal:
        chave = grupo = "loja, terminal";
        break;
    case Agrupamento::Dia:
        // Independent of the server's DateStyle.
        chave = "to_char(data_local::date, 'YYYY-MM-DD')";
        // Grouping by the date itself is enough, as the selected text is derived from it.
        grupo = "data_local::date";
        break;
    }
    // GROUP BY names the period flag and the grade by their place in the SELECT list, counted from
    // 1. With one key column they are 2 and 3; for terminals, with two, they are 3 and 4.
    const int n = colunasChave(agrupamento);
    return "SELECT " + chave +
           ", data_local >= $1::timestamp, nota, count(*) FROM lumivox.voto"
           " WHERE data_local >= $2::timestamp AND data_local < $3::timestamp AND nota BETWEEN 1 AND 5"
           " GROUP BY " +
           grupo + ", " + QByteArray::number(n + 1) + ", " + QByteArray::number(n + 2);
}

std::optional<QList<RelatorioAgrupado>> contarAgrupadoCentral(ConexaoCentral &conexao,
                                                              const PeriodoRelatorio &periodo,
                                                              const QList<Agrupamento> &agrupamentos,
                                                              int minimoVotos,
                                                              const std::atomic_bool *cancelar)
{
    if (!periodo.valido())
        throw Excecao(u"Período inválido."_s);
    const PeriodoRelatorio anterior = periodo.anterior();
    // The order matches $1, $2 and $3. The last day counts in full because the upper bound is the
    // next midnight: for a period ending on 16 March, $3 is 17 March 00:00:00 and a vote at
    // 23:59:59 on the 16th is still below it.
    const ParametrosPg limites = ParametrosPg() << textoMomento(periodo.de) << textoMomento(anterior.de)
                                                << textoMomento(periodo.ate.addDays(1));
    // Every grouping sees the same votes, even while shops feed.
    conexao.executar("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    QList<RelatorioAgrupado> relatorios;
    try {
        QHash<QString, QString> nomesLojas;
        // Read inside the same snapshot as the votes, and only when shops are grouped, since no
        // other grouping uses the display names.
        if (agrupamentos.contains(Agrupamento::Loja)) {
            const auto lojas = executar(conexao, "SELECT codigo, nome FROM lumivox.loja", {}, cancelar);
            if (!lojas) {
                // A cancelled statement leaves the transaction aborted, and PostgreSQL then
                // refuses further queries until it is rolled back. This call skips the cancel
                // flag, which is still set and would stop the rollback too.
                conexao.executar("ROLLBACK");
                return std::nullopt;
            }
            for (int i = 0; i < lojas->linhas(); ++i)
                nomesLojas.insert(lojas->texto(i, 0), lojas->texto(i, 1));
        }
        for (Agrupamento agrupamento : agrupamentos) {
            const auto r = executar(conexao, sqlAgrupadoCentral(agrupamento).constData(), limites, cancelar);
            if (!r) {
                conexao.executar("ROLLBACK");
                return std::nullopt;
            }
            RelatorioAgrupado rel;
            rel.agrupamento = agrupamento;
            rel.periodo = periodo;
            rel.periodoAnterior = anterior;
            rel.minimoVotos = minimoVotos;
            const qint64 dias = periodo.dias();
            // Days are laid out in advance so that one without votes still appears; the query
            // returns no row for it. The other groupings list only keys that have votes.
            if (agrupamento == Agrupamento::Dia) {
                for (qint64 d = 0; d < dias; ++d) {
                    const QDate dia = periodo.de.addDays(d);
                    GrupoSatisfacao g;
                    g.chave = dia.toString(Qt::ISODate);
                    g.rotulo = dia.toString(u"dd/MM/yyyy"_s);
                    rel.grupos << g;
                }
            }
            GruposCentral grupos;
            const int n = colunasChave(agrupamento);
            for (int i = 0; i < r->linhas(); ++i) {
                const bool atual = r->texto(i, n) == "t"_L1;
                const int nota = int(r->inteiro(i, n + 1));
                const qint64 votos = r->inteiro(i, n + 2);
                (atual ? rel.total : rel.totalAnterior).adicionar(nota, votos);
                // Stays null when a day falls outside the prepared list; the row then counts in
                // the totals but in no group.
                GrupoSatisfacao *g = nullptr;
                switch (agrupamento) {
                case Agrupamento::Loja: {
                    const QString codigo = r->texto(i, 0);
                    g = &grupos.grupo(codigo, [&](GrupoSatisfacao &novo) {
                        // Votes have no foreign key to the shops' table, so a code may have no
                        // name here; the code alone is then the label. Shop "12" named "Centro"
                        // becomes "Centro (12)".
                        const QString nome = nomesLojas.value(codigo);
                        novo.rotulo =
                            nome.isEmpty() || nome == codigo ? codigo : nome + u" ("_s + codigo + u')';
                    });
                    break;
                }
                case Agrupamento::Produto: {
                    // The statement turns an empty code into NULL, so votes with an empty code and
                    // votes without one arrive as one key and share one group.
                    const bool semCodigo = r->nulo(i, 0);
                    g = &grupos.grupo(semCodigo ? QString() : r->texto(i, 0), [&](GrupoSatisfacao &novo) {
                        novo.semChave = semCodigo;
                        novo.rotulo = semCodigo ? RotulosGrupos::semCodigo : novo.chave;
                    });
                    break;
                }
                case Agrupamento::Terminal: {
                    const QString loja = r->texto(i, 0);
                    const QString nome = r->texto(i, 1);
                    // Shop codes hold no '/', so the key splits back at the first one.
                    g = &grupos.grupo(loja + u'/' + nome, [&](GrupoSatisfacao &novo) {
                        novo.semChave = nome.isEmpty();
                        novo.rotulo =
                            (nome.isEmpty() ? RotulosGrupos::terminalSemNome : nome) + u" ("_s + loja + u')';
                    });
                    break;
                }
                case Agrupamento::Dia: {
                    const QDate dia = QDate::fromString(r->texto(i, 0), Qt::ISODate);
                    // Each day is measured from the start of its own period, which puts both
                    // periods on the same positions. If the period starts on 10 March and the
                    // previous one on 3 March, votes of 12 March and of 5 March both give d = 2
                    // and meet in the group labelled 12 March.
                    const qint64 d = (atual ? periodo.de : anterior.de).daysTo(dia);
                    if (d >= 0 && d < dias)
                        g = &rel.grupos[d];
                    break;
                }
                }
                if (g)
                    (atual ? g->atual : g->anterior).adicionar(nota, votos);
            }
            // The day groups were filled in place inside rel; replacing them here would lose them.
            if (agrupamento != Agrupamento::Dia)
                rel.grupos = std::move(grupos.grupos);
            rel.ordenar();
            relatorios << std::move(rel);
        }
        conexao.executar("COMMIT");
    } catch (...) {
        // The connection may be gone; a failed rollback adds nothing to the first failure.
        try {
            conexao.executar("ROLLBACK");
        } catch (...) {
        }
        // Rethrows the first failure, not one from the rollback, whose handler has already ended.
        throw;
    }
    return relatorios;
}

std::optional<RelatoriosSatisfacao> calcularRelatoriosRede(const QDateTime &inicio, const QDateTime &fim,
                                                           const OpcoesAgrupados &opcoes,
                                                           const QString &conexaoCentral,
                                                           const std::atomic_bool *cancelar,
                                                           const QString &caminhoBanco)
{
    // The local reports come first and do not depend on the central. An empty result means
    // cancelled, and without groupings the central is not contacted at all.
    std::optional<RelatoriosSatisfacao> relatorios =
        calcularRelatoriosSatisfacao(inicio, fim, cancelar, caminhoBanco);
    if (!relatorios || opcoes.agrupamentos.isEmpty())
        return relatorios;
    try {
        ConexaoCentral conexao(conexaoCentral, u"Lumivox relatorio"_s);
        auto agrupados = contarAgrupadoCentral(conexao, PeriodoRelatorio::deMomentos(inicio, fim),
                                               opcoes.agrupamentos, opcoes.minimoVotos, cancelar);
        // A cancel during the central count also drops the local reports already finished, so the
        // caller gets either a usable result or none.
        if (!agrupados)
            return std::nullopt;
        for (RelatorioAgrupado &r : *agrupados)
            aplicarNomesProdutos(r, opcoes.arquivoProdutos);
        // Handed over only once all groupings are counted and named, so a failure on the way
        // leaves agrupados as it was and not half filled.
        relatorios->agrupados = std::move(*agrupados);
    } catch (const FalhaCentral &falha) {
        // A FalhaCentral ends here as a warning beside the local reports. Other exceptions, such
        // as the one for an invalid period, pass on to the caller.
        logger().w(u"Relatório da rede indisponível - "_s + falha.texto());
        relatorios->avisoAgrupados = falha.texto();
    }
    return relatorios;
}
