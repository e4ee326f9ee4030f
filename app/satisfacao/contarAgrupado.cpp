/*
 * Counts votes by product, terminal, shop and day, for a period and the one before it, in a single
 * pass. Each row goes through the grade check, LeitorData for its date and a text comparison that
 * picks the period; then it is added to the totals and to one group per requested grouping.
 * TabelaGrupos finds or creates those groups, while the day groups are laid out beforehand. Text
 * is handled as views into SQLite's memory, which last only for the current row, so whatever is
 * remembered between rows is copied.
 */
#include "satisfacao/contarAgrupado.h"

#include "base/Excecao.h"
#include "base/dataHora.h"
#include "db/ConexaoLeitura.h"
#include "model/campanha/date_utils.h"
#include "satisfacao/leituraVotos.h"

#include <QHash>

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// These positions must match the order of both SELECT lists below. The shop column exists only in
// the query with the join.
constexpr int kColunaData = 0;
constexpr int kColunaNota = 1;
constexpr int kColunaCodigo = 2;
constexpr int kColunaTerminal = 3;
constexpr int kColunaLoja = 4;
constexpr qint64 kLinhasPorVerificacao = 4096;

// The text is fetched before its length, so that the length is that of the UTF-8 form. NULL gives
// an empty view, the same as an empty text; the view dies at the next step.
std::string_view bytesDaColuna(sqlite3_stmt *st, int c)
{
    const auto *texto = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
    return texto ? std::string_view(texto, std::size_t(sqlite3_column_bytes(st, c))) : std::string_view();
}

// The date of a vote's text by the date rule (stringToDate). The canonical "yyyy-MM-dd HH:mm:ss"
// is read straight from the bytes, the last date remembered (the index gives the rows in date
// order); anything else goes through stringToDate itself.
class LeitorData
{
public:
    QDate operator()(sqlite3_stmt *st, int c)
    {
        if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
            const std::string_view t = bytesDaColuna(st, c);
            if (canonico(t)) {
                // Compares the ten date characters, so votes of one day with different times reuse
                // the date already built.
                if (t.compare(0, 10, m_ultimoTexto, 0, 10) == 0 && !m_ultimoTexto.empty())
                    return m_ultimaData;
                // Reads digits without checking them, which canonico has done: num(5, 2) on
                // "2024-05-06 10:00:00" gives 5.
                const auto num = [&t](std::size_t i, std::size_t digitos) {
                    int v = 0;
                    for (std::size_t k = 0; k < digitos; ++k)
                        v = v * 10 + (t[i + k] - '0');
                    return v;
                };
                const QDate data(num(0, 4), num(5, 2), num(8, 2));
                if (num(0, 4) >= 1 && data.isValid()) {
                    m_ultimoTexto.assign(t.substr(0, 10));
                    m_ultimaData = data;
                    return data;
                }
                // A well-formed text with an impossible date, such as 2024-02-30, ends here as
                // invalid and is not tried with other patterns.
                return QDate();
            }
        }
        const auto lida = stringToDate(textoDaColuna(st, c));
        return lida ? lida->date() : QDate();
    }

private:
    // Exactly the digits and separators of the pattern, a time that exists on any clock, and
    // no digit right after the seconds (the seconds field would take it).
    static bool canonico(std::string_view t)
    {
        // The length is tested first because the fixed positions below need at least 19 bytes.
        // Text after the seconds is accepted unless it begins with a digit.
        if (t.size() < 19 || (t.size() > 19 && t[19] >= '0' && t[19] <= '9'))
            return false;
        if (t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
            return false;
        for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
            if (t[i] < '0' || t[i] > '9')
                return false;
        }
        const auto dois = [&t](std::size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); };
        return dois(11) <= 23 && dois(14) <= 59 && dois(17) <= 59;
    }

    // Changed together with m_ultimaData, and only for a valid date, so a rejected text does not
    // disturb the remembered pair.
    std::string m_ultimoTexto;
    QDate m_ultimaData;
};

// The groups of one grouping by their key's bytes, with a label for the group without a key.
class TabelaGrupos
{
public:
    explicit TabelaGrupos(QString rotuloSemChave)
        : m_rotuloSemChave(std::move(rotuloSemChave))
    {
    }

    // Returns the key's group, adding it on first sight. The reference points into the vector, so
    // use it before the next call, which may add a group and move them all.
    GrupoSatisfacao &grupo(std::string_view chave)
    {
        // The keyless group is made at the first such vote, so a report without any does not list
        // it.
        if (chave.empty()) {
            if (m_semChave < 0) {
                m_semChave = int(grupos.size());
                GrupoSatisfacao g;
                g.semChave = true;
                g.rotulo = m_rotuloSemChave;
                grupos.push_back(std::move(g));
            }
            return grupos[std::size_t(m_semChave)];
        }
        // Neighbouring rows often share the key (one terminal's burst, one product's).
        if (m_ultimo >= 0 &&
            std::string_view(m_ultimaChave.constData(), std::size_t(m_ultimaChave.size())) == chave)
            return grupos[std::size_t(m_ultimo)];
        // Wraps the bytes without copying, just for the lookup. The insert below makes a real
        // copy, because the row's memory is gone at the next step.
        const QByteArray bruta = QByteArray::fromRawData(chave.data(), qsizetype(chave.size()));
        auto it = m_indices.constFind(bruta);
        if (it == m_indices.cend()) {
            GrupoSatisfacao g;
            g.chave = QString::fromUtf8(chave.data(), qsizetype(chave.size()));
            g.rotulo = g.chave;
            it = m_indices.insert(QByteArray(chave.data(), qsizetype(chave.size())), int(grupos.size()));
            grupos.push_back(std::move(g));
        }
        // A position stays right when the vector grows, where a pointer would not; groups are only
        // appended here.
        m_ultimo = *it;
        m_ultimaChave = it.key();
        return grupos[std::size_t(m_ultimo)];
    }

    std::vector<GrupoSatisfacao> grupos;

private:
    QString m_rotuloSemChave;
    QHash<QByteArray, int> m_indices;
    int m_semChave = -1;
    int m_ultimo = -1;
    QByteArray m_ultimaChave;
};

// Asked before naming a table in a query, since SQLite refuses to prepare a statement on a table
// that does not exist.
bool tabelaExiste(ConexaoLeitura &conexao, const char *nome)
{
    ConsultaLeitura consulta(conexao, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    consulta.bindTexto(1, QString::fromLatin1(nome));
    return consulta.passo();
}

// Terminal name → shop, from the register; of several terminals of one name, the one seen last.
QHash<QByteArray, QByteArray> lojasDoRegistro(ConexaoLeitura &conexao)
{
    QHash<QByteArray, QByteArray> lojas;
    if (!tabelaExiste(conexao, "terminal"))
        return lojas;
    ConsultaLeitura consulta(conexao, "SELECT nome, loja FROM terminal WHERE nome <> '' AND loja <> ''"
                                      " ORDER BY ultimoContato");
    // Rows come from the oldest contact to the newest and insert replaces an earlier entry, so if
    // one name appears with shop A and later with shop B, B remains.
    while (consulta.passo()) {
        const std::string_view nome = bytesDaColuna(consulta.stmt(), 0);
        const std::string_view loja = bytesDaColuna(consulta.stmt(), 1);
        lojas.insert(QByteArray(nome.data(), qsizetype(nome.size())),
                     QByteArray(loja.data(), qsizetype(loja.size())));
    }
    return lojas;
}

QString rotuloSemChave(Agrupamento agrupamento)
{
    switch (agrupamento) {
    case Agrupamento::Produto:
        return RotulosGrupos::semCodigo;
    case Agrupamento::Terminal:
        return RotulosGrupos::terminalSemNome;
    case Agrupamento::Loja:
    case Agrupamento::Dia:
        break;
    }
    // Serves the shop grouping. Day groups have their dates as keys and do not need this label.
    return RotulosGrupos::lojaDesconhecida;
}

} // namespace

std::optional<QList<RelatorioAgrupado>> contarAgrupado(ConexaoLeitura &conexao,
                                                       const PeriodoRelatorio &periodo,
                                                       const QList<Agrupamento> &agrupamentos,
                                                       int minimoVotos, const std::atomic_bool *cancelar)
{
    if (!periodo.valido())
        throw Excecao(QStringLiteral("Período inválido."));
    // One query spans both periods, from the start of this one to the end of the requested one.
    const PeriodoRelatorio anterior = periodo.anterior();
    const bool porProduto = agrupamentos.contains(Agrupamento::Produto);
    const bool porTerminal = agrupamentos.contains(Agrupamento::Terminal);
    const bool porLoja = agrupamentos.contains(Agrupamento::Loja);
    const bool porDia = agrupamentos.contains(Agrupamento::Dia);

    // The shop of each vote only when asked: the join costs a lookup per row.
    const bool comOrigem = porLoja && tabelaExiste(conexao, "votoOrigem");
    const QHash<QByteArray, QByteArray> lojaDoTerminal =
        porLoja ? lojasDoRegistro(conexao) : QHash<QByteArray, QByteArray>();
    // The left join keeps votes that have no origin row, with a NULL shop. It relies on one origin
    // row per vote at most: a second would make the vote count twice.
    ConsultaLeitura consulta(
        conexao, comOrigem
                     ? "SELECT e.dataEmitida, e.notaAvaliada, e.codigoBarra, e.terminalEmitida, o.loja"
                       " FROM satisfacaoEvento e LEFT JOIN votoOrigem o ON o.idVoto = e.id"
                       " WHERE e.dataEmitida BETWEEN datetime(?) AND datetime(?)"
                     : "SELECT dataEmitida, notaAvaliada, codigoBarra, terminalEmitida FROM satisfacaoEvento"
                       " WHERE dataEmitida BETWEEN datetime(?) AND datetime(?)");
    consulta.bindTexto(1, textoDataHoraSql(anterior.inicio()));
    consulta.bindTexto(2, textoDataHoraSql(periodo.fim()));
    // A row at or after this text is of the period; at or before the previous period's end, of
    // that one. A text between the two ("2024-05-06" sorts before "2024-05-06 00:00:00") is in
    // neither, as neither period's own weekday report counts it.
    const std::string inicioAtual = textoDataHoraSql(periodo.inicio()).toStdString();
    const std::string fimAnterior = textoDataHoraSql(anterior.fim()).toStdString();

    TabelaGrupos produtos(rotuloSemChave(Agrupamento::Produto));
    TabelaGrupos terminais(rotuloSemChave(Agrupamento::Terminal));
    TabelaGrupos lojas(rotuloSemChave(Agrupamento::Loja));
    const qint64 dias = periodo.dias();
    // One group per day is made in advance, so a day without votes still appears, with zero
    // counts. Not asked for, the vector stays empty.
    std::vector<GrupoSatisfacao> porDiaGrupos(porDia ? std::size_t(dias) : 0);
    for (qint64 d = 0; d < qint64(porDiaGrupos.size()); ++d) {
        const QDate dia = periodo.de.addDays(d);
        porDiaGrupos[std::size_t(d)].chave = dia.toString(Qt::ISODate);
        porDiaGrupos[std::size_t(d)].rotulo = dia.toString(QStringLiteral("dd/MM/yyyy"));
    }
    ContagemNotas total;
    ContagemNotas totalAnterior;

    LeitorData lerData;
    sqlite3_stmt *st = consulta.stmt();
    QByteArray ultimoTerminalLoja;
    QByteArray lojaUltimoTerminal;
    qint64 linhas = 0;
    while (consulta.passo()) {
        // Looks at the flag once every 4096 rows, first at row 4096. Relaxed order is enough, as
        // no other data is read on the strength of the flag.
        if (cancelar && ++linhas % kLinhasPorVerificacao == 0 && cancelar->load(std::memory_order_relaxed))
            return std::nullopt;
        // Tested before the date, so a row with an unusable grade costs no date reading.
        const int nota = inteiroDaColuna(st, kColunaNota);
        if (nota < 1 || nota > 5)
            continue;
        const QDate data = lerData(st, kColunaData);
        if (!data.isValid())
            continue;
        if (sqlite3_column_type(st, kColunaData) != SQLITE_TEXT)
            continue;
        const std::string_view texto = bytesDaColuna(st, kColunaData);
        // Comparing bytes gives time order because year, month, day and time stand from the
        // largest unit to the smallest, with fixed widths.
        const bool atual = texto >= std::string_view(inicioAtual);
        if (!atual && texto > std::string_view(fimAnterior))
            continue;
        // A group carries the counters of both periods, so a key seen in just one of them still
        // has its zero for the other.
        const auto contar = [atual, nota](GrupoSatisfacao &g) {
            (atual ? g.atual : g.anterior).adicionar(nota);
        };
        (atual ? total : totalAnterior).adicionar(nota);
        if (porProduto)
            contar(produtos.grupo(bytesDaColuna(st, kColunaCodigo)));
        const std::string_view terminal =
            (porTerminal || porLoja) ? bytesDaColuna(st, kColunaTerminal) : std::string_view();
        if (porTerminal)
            contar(terminais.grupo(terminal));
        if (porLoja) {
            // The shop stored with the vote wins; the register is consulted only when that is
            // empty and the terminal has a name.
            std::string_view loja = comOrigem ? bytesDaColuna(st, kColunaLoja) : std::string_view();
            if (loja.empty() && !terminal.empty()) {
                if (std::string_view(ultimoTerminalLoja.constData(),
                                     std::size_t(ultimoTerminalLoja.size())) != terminal ||
                    ultimoTerminalLoja.isNull()) {
                    // A copy, to compare with later rows. A terminal not in the register yields an
                    // empty shop, which is remembered too and leads to the keyless group.
                    ultimoTerminalLoja = QByteArray(terminal.data(), qsizetype(terminal.size()));
                    lojaUltimoTerminal = lojaDoTerminal.value(ultimoTerminalLoja);
                }
                loja =
                    std::string_view(lojaUltimoTerminal.constData(), std::size_t(lojaUltimoTerminal.size()));
            }
            contar(lojas.grupo(loja));
        }
        if (porDia) {
            // Days are paired by their distance from each period's start: with starts at
            // 2024-05-06 and 2024-04-29, votes of 2024-05-08 and 2024-05-01 both go to position 2.
            const qint64 d = (atual ? periodo.de : anterior.de).daysTo(data);
            // A date outside the period's days is left out of the day groups, though the vote is
            // already in the totals.
            if (d >= 0 && d < dias)
                contar(porDiaGrupos[std::size_t(d)]);
        }
    }
    // Covers a cancellation since the last check, including in counts shorter than 4096 rows.
    if (cancelar && cancelar->load(std::memory_order_relaxed))
        return std::nullopt;

    QList<RelatorioAgrupado> relatorios;
    // All reports carry the same totals, counted once per vote and not summed from their groups.
    for (Agrupamento agrupamento : agrupamentos) {
        RelatorioAgrupado r;
        r.agrupamento = agrupamento;
        r.periodo = periodo;
        r.periodoAnterior = anterior;
        r.minimoVotos = minimoVotos;
        r.total = total;
        r.totalAnterior = totalAnterior;
        const std::vector<GrupoSatisfacao> &grupos = agrupamento == Agrupamento::Produto    ? produtos.grupos
                                                     : agrupamento == Agrupamento::Terminal ? terminais.grupos
                                                     : agrupamento == Agrupamento::Loja     ? lojas.grupos
                                                                                            : porDiaGrupos;
        r.grupos = QList<GrupoSatisfacao>(grupos.begin(), grupos.end());
        // Needed because the groups still stand in the order their keys were first met.
        r.ordenar();
        relatorios << r;
    }
    return relatorios;
}
