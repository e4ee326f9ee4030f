#include "satisfacao/contarVotos.h"

#include "base/dataHora.h"
#include "db/ConexaoLeitura.h"
#include "db/SatisfacaoEvento.h"
#include "satisfacao/RelatorioDia.h"
#include "satisfacao/RelatorioHora.h"
#include "satisfacao/leituraVotos.h"

#include <QHash>
#include <QTimeZone>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr int kColunaId = 0;
constexpr int kColunaData = 1;
constexpr int kColunaHora = 2;
constexpr int kColunaNota = 3;
// How many rows pass between two looks at the cancel flag.
constexpr qint64 kLinhasPorVerificacao = 4096;

using Contadores = std::array<int, 5>; // in level order, Otimo first

// Weekday (0 = Monday) of the canonical "yyyy-MM-dd HH:mm:ss" texts, read straight from the bytes
// and remembered per date; text after the seconds is ignored as the date rule ignores it, unless
// it is a digit (the seconds field would take it). Everything else answers -1 and goes through
// getDayOfWeek itself: other formats, impossible dates or times, and days on which the local
// clock jumps.
class DiaSemanaRapido
{
public:
    int operator()(const unsigned char *t, int n)
    {
        if (n < 19 || (n > 19 && t[19] >= '0' && t[19] <= '9') || t[4] != '-' || t[7] != '-' ||
            t[10] != ' ' || t[13] != ':' || t[16] != ':')
            return -1;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
        }
        const auto num = [t](int i, int digitos) {
            int v = 0;
            for (int k = 0; k < digitos; ++k)
                v = v * 10 + (t[i + k] - '0');
            return v;
        };
        if (num(11, 2) > 23 || num(14, 2) > 59 || num(17, 2) > 59)
            return -1;
        const int chave = num(0, 4) * 10000 + num(5, 2) * 100 + num(8, 2);
        if (chave == m_ultimaChave)
            return m_ultimoDia;
        auto it = m_dias.constFind(chave);
        if (it == m_dias.cend())
            it = m_dias.insert(chave, diaSemana(QDate(chave / 10000, chave / 100 % 100, chave % 100)));
        m_ultimaChave = chave;
        m_ultimoDia = *it;
        return m_ultimoDia;
    }

private:
    static int diaSemana(const QDate &data)
    {
        if (!data.isValid())
            return -1;
        const QDateTime antes(data.addDays(-1), QTime(12, 0));
        const QDateTime depois(data.addDays(1), QTime(12, 0));
        if (!antes.isValid() || !depois.isValid() || antes.offsetFromUtc() != depois.offsetFromUtc())
            return -1;
        const QTimeZone fuso = QTimeZone::systemTimeZone();
        if (fuso.isValid() && !fuso.transitions(antes, depois).isEmpty())
            return -1;
        return data.dayOfWeek() - 1;
    }

    QHash<int, int> m_dias;
    int m_ultimaChave = -1;
    int m_ultimoDia = -1;
};

template <typename Chave, std::size_t N>
std::map<Chave, ContagemNiveis> paraMapa(const std::array<Contadores, N> &contadores)
{
    std::map<Chave, ContagemNiveis> mapa;
    for (std::size_t k = 0; k < N; ++k) {
        const Contadores &c = contadores[k];
        if (std::all_of(c.begin(), c.end(), [](int v) { return v == 0; }))
            continue;
        ContagemNiveis niveis = DefaultChartMap();
        for (NivelSatisfacao nivel : Niveis::todos())
            niveis[nivel] = c[std::size_t(nivel)];
        mapa.emplace(static_cast<Chave>(k), niveis);
    }
    return mapa;
}

} // namespace

std::optional<ContagemVotos> contarVotos(ConexaoLeitura &conexao, const QDateTime &inicio,
                                         const QDateTime &fim, const std::atomic_bool *cancelar)
{
    ConsultaLeitura consulta(conexao, "SELECT id, dataEmitida, horaCheia, notaAvaliada FROM satisfacaoEvento"
                                      " WHERE dataEmitida BETWEEN datetime(?) AND datetime(?)");
    consulta.bindTexto(1, textoDataHoraSql(inicio));
    consulta.bindTexto(2, textoDataHoraSql(fim));

    // The reports' own rules decide every vote that the fast path does not.
    static const RelatorioDia regraDia;
    static const RelatorioHora regraHora;

    std::array<Contadores, 7> porDia{};
    std::array<Contadores, 24> porHora{};
    ContagemVotos contagem;
    DiaSemanaRapido diaRapido;
    sqlite3_stmt *st = consulta.stmt();
    qint64 linhas = 0;
    while (consulta.passo()) {
        if (cancelar && ++linhas % kLinhasPorVerificacao == 0 && cancelar->load(std::memory_order_relaxed))
            return std::nullopt;
        const int nota = inteiroDaColuna(st, kColunaNota);
        bool temHora = false;
        const int hora = inteiroDaColuna(st, kColunaHora, &temHora);
        const int dia =
            sqlite3_column_type(st, kColunaData) == SQLITE_TEXT
                ? diaRapido(sqlite3_column_text(st, kColunaData), sqlite3_column_bytes(st, kColunaData))
                : -1;
        if (dia >= 0 && nota >= 1 && nota <= 5 && temHora && hora >= 0 && hora <= 23) {
            const std::size_t nivel = std::size_t(Niveis::getByValue(nota));
            ++porDia[std::size_t(dia)][nivel];
            ++porHora[std::size_t(hora)][nivel];
            continue;
        }

        SatisfacaoEvento voto;
        voto.id = sqlite3_column_int64(st, kColunaId);
        voto.notaAvaliada = nota;
        voto.horaCheia = hora;
        voto.horaAusente = !temHora;
        voto.dataEmitida = textoDaColuna(st, kColunaData);
        // Key first, then level, as updateConteudo looks them up: the first failure is the one logged.
        try {
            const ChartDiaSemana chave =
                dia >= 0 ? static_cast<ChartDiaSemana>(dia) : regraDia.getTypeLogic(voto);
            ++porDia[std::size_t(chave)][std::size_t(Niveis::getByValue(nota))];
        } catch (const Excecao &falha) {
            contagem.ignoradosDia.append({*voto.id, falha.texto()});
        }
        try {
            const ChartHorario chave = regraHora.getTypeLogic(voto);
            ++porHora[std::size_t(chave)][std::size_t(Niveis::getByValue(nota))];
        } catch (const Excecao &falha) {
            contagem.ignoradosHora.append({*voto.id, falha.texto()});
        }
    }
    if (cancelar && cancelar->load(std::memory_order_relaxed))
        return std::nullopt;

    contagem.porDia = paraMapa<ChartDiaSemana>(porDia);
    contagem.porHora = paraMapa<ChartHorario>(porHora);
    // The index gives the rows in date order; the reports log in the table's id order.
    const auto porId = [](const VotoIgnorado &a, const VotoIgnorado &b) { return a.id < b.id; };
    std::stable_sort(contagem.ignoradosDia.begin(), contagem.ignoradosDia.end(), porId);
    std::stable_sort(contagem.ignoradosHora.begin(), contagem.ignoradosHora.end(), porId);
    return contagem;
}
