/*
 * Counts a period's votes into the weekday and hour reports and, when asked, into the grouped
 * ones. Both entry functions open a connection of their own and share calcularNaConexao; the
 * complete one also holds LeituraUnica across its queries, so all its figures come from the same
 * votes. A cancelled count ends the calculation with nullopt, even if earlier counts had finished.
 * The pool is separate: neither function moves itself onto it.
 */
#include "satisfacao/RelatoriosSatisfacao.h"

#include "logs/loggers.h"
#include "satisfacao/contarAgrupado.h"
#include "satisfacao/contarVotos.h"
#include "satisfacao/nomesProdutos.h"

#include <QThreadPool>

#include <sqlite3.h>

namespace {
class PoolRelatorios : public QThreadPool
{
public:
    // With one thread, counts submitted together run one after another.
    PoolRelatorios() { setMaxThreadCount(1); }
};
} // namespace

QThreadPool &poolRelatorios()
{
    // Destroyed at exit after waiting for a count still running (the screen cancels its own).
    static PoolRelatorios pool;
    return pool;
}

const RelatorioAgrupado *RelatoriosSatisfacao::agrupado(Agrupamento agrupamento) const
{
    // The pointer returned leads into agrupados, so it holds only until that list changes or its
    // owner goes.
    for (const RelatorioAgrupado &r : agrupados) {
        if (r.agrupamento == agrupamento)
            return &r;
    }
    return nullptr;
}

namespace {
// One read transaction over several queries: they all see the same snapshot of the votes.
class LeituraUnica
{
public:
    explicit LeituraUnica(ConexaoLeitura &conexao)
        : m_db(conexao.handle())
    {
        // A plain BEGIN reads nothing yet: SQLite fixes the snapshot at the first query. If it
        // fails, no COMMIT follows and the queries run without a common snapshot.
        m_aberta = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LeituraUnica()
    {
        // Reached on cancellation and exceptions too, so the transaction does not outlive the
        // calculation.
        if (m_aberta)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    LeituraUnica(const LeituraUnica &) = delete;
    LeituraUnica &operator=(const LeituraUnica &) = delete;

private:
    sqlite3 *m_db;
    bool m_aberta = false;
};

std::optional<RelatoriosSatisfacao> calcularNaConexao(ConexaoLeitura &conexao, const QDateTime &inicio,
                                                      const QDateTime &fim, const std::atomic_bool *cancelar)
{
    const std::optional<ContagemVotos> contagem = contarVotos(conexao, inicio, fim, cancelar);
    if (!contagem)
        return std::nullopt;
    // A vote in both lists gets two log lines, one for each report that skips it.
    for (const VotoIgnorado &voto : contagem->ignoradosDia)
        logger().w(linhaVotoIgnorado(voto.id, voto.motivo));
    for (const VotoIgnorado &voto : contagem->ignoradosHora)
        logger().w(linhaVotoIgnorado(voto.id, voto.motivo));
    RelatoriosSatisfacao relatorios;
    relatorios.dia.definirContagens(contagem->porDia);
    relatorios.hora.definirContagens(contagem->porHora);
    return relatorios;
}
} // namespace

std::optional<RelatoriosSatisfacao> calcularRelatoriosSatisfacao(const QDateTime &inicio,
                                                                 const QDateTime &fim,
                                                                 const std::atomic_bool *cancelar,
                                                                 const QString &caminhoBanco)
{
    ConexaoLeitura conexao(caminhoBanco);
    return calcularNaConexao(conexao, inicio, fim, cancelar);
}

std::optional<RelatoriosSatisfacao> calcularRelatoriosCompletos(const QDateTime &inicio, const QDateTime &fim,
                                                                const OpcoesAgrupados &opcoes,
                                                                const std::atomic_bool *cancelar,
                                                                const QString &caminhoBanco)
{
    ConexaoLeitura conexao(caminhoBanco);
    // Declared after the connection, so it is destroyed first and its COMMIT still finds the
    // handle open.
    const LeituraUnica leitura(conexao);
    std::optional<RelatoriosSatisfacao> relatorios = calcularNaConexao(conexao, inicio, fim, cancelar);
    // An empty list of groupings is a valid request: the two basic reports go back with agrupados
    // empty.
    if (!relatorios || opcoes.agrupamentos.isEmpty())
        return relatorios;
    auto agrupados = contarAgrupado(conexao, PeriodoRelatorio::deMomentos(inicio, fim), opcoes.agrupamentos,
                                    opcoes.minimoVotos, cancelar);
    // Cancelled during the second count: the finished weekday and hour reports are dropped as
    // well.
    if (!agrupados)
        return std::nullopt;
    for (RelatorioAgrupado &r : *agrupados)
        aplicarNomesProdutos(r, opcoes.arquivoProdutos);
    relatorios->agrupados = std::move(*agrupados);
    return relatorios;
}
