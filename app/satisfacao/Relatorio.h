#pragma once

#include "base/Excecao.h"
#include "db/SatisfacaoEvento.h"
#include "logs/loggers.h"
#include "satisfacao/NivelSatisfacao.h"

#include <map>
#include <optional>

// The log line of a stored vote that a report cannot place.
inline QString linhaVotoIgnorado(std::optional<qint64> id, const QString &motivo)
{
    return QStringLiteral("Voto ignorado no relatório [id ") +
           (id ? QString::number(*id) : QStringLiteral("?")) + QStringLiteral("]: ") + motivo;
}

// Counts of the votes of a period per key (weekday or hour) and level.
template <typename Chave> class Relatorio
{
public:
    virtual ~Relatorio() = default;

    void resetarConteudo()
    {
        m_conteudo.clear();
        for (Chave chave : chavesIniciais())
            m_conteudo[chave] = DefaultChartMap();
        m_totais = DefaultChartMap();
    }

    // Recounts from scratch. A stored vote that has no key or level is skipped and logged
    // instead of failing the whole report.
    void updateConteudo(const QList<SatisfacaoEvento> &votos)
    {
        resetarConteudo();
        for (const SatisfacaoEvento &voto : votos) {
            Chave chave;
            NivelSatisfacao nivel;
            try {
                chave = getTypeLogic(voto);
                nivel = Niveis::getByValue(voto.notaAvaliada);
            } catch (const Excecao &falha) {
                logger().w(linhaVotoIgnorado(voto.id, falha.texto()));
                continue;
            }
            _updateEntries(chave, nivel);
            m_totais[nivel] += 1;
        }
    }

    // Recounts from counts aggregated elsewhere (see contarVotos): the same content and totals
    // as updateConteudo over the votes that were counted. A key absent from `contagens` had no vote.
    void definirContagens(const std::map<Chave, ContagemNiveis> &contagens)
    {
        resetarConteudo();
        for (const auto &[chave, niveis] : contagens) {
            auto it = m_conteudo.find(chave);
            if (it == m_conteudo.end())
                it = m_conteudo.emplace(chave, DefaultChartMap()).first;
            for (const auto &[nivel, contagem] : niveis) {
                it->second[nivel] += contagem;
                m_totais[nivel] += contagem;
            }
        }
    }

    virtual Chave getTypeLogic(const SatisfacaoEvento &voto) const = 0;
    virtual QString getChartString(Chave chave) const = 0;

    QList<Chave> getKeys() const
    {
        QList<Chave> chaves;
        for (const auto &par : m_conteudo)
            chaves << par.first;
        return chaves;
    }

    ContagemNiveis getConteudoByParameter(Chave chave) const
    {
        const auto it = m_conteudo.find(chave);
        return it == m_conteudo.end() ? DefaultChartMap() : it->second;
    }

    QList<int> getContadores(Chave chave) const
    {
        QList<int> contadores;
        for (const auto &par : getConteudoByParameter(chave))
            contadores << par.second;
        return contadores;
    }

    const ContagemNiveis &getTotais() const { return m_totais; }

    int getTotal() const
    {
        int total = 0;
        for (const auto &par : m_totais)
            total += par.second;
        return total;
    }

protected:
    virtual QList<Chave> chavesIniciais() const = 0;

    void _updateEntries(Chave chave, NivelSatisfacao nivel)
    {
        auto it = m_conteudo.find(chave);
        if (it == m_conteudo.end())
            it = m_conteudo.emplace(chave, DefaultChartMap()).first;
        it->second[nivel] += 1;
    }

    std::map<Chave, ContagemNiveis> m_conteudo;
    ContagemNiveis m_totais = DefaultChartMap();
};
