#pragma once

#include "base/Excecao.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class CacheMiss : public Excecao
{
public:
    using Excecao::Excecao;
    LUMIVOX_EXCECAO(CacheMiss)
};

// Reads and writes parameters as rows of `parametros` named "Param:" + key.
class ParametroArmazenamentoDB
{
public:
    QString _addMarkOfDB(const QString &chave) const { return m_prefixo + chave; }

    template <typename T> std::optional<T> lerParametro(const QString &chave) const
    {
        return fromdb<T>(lerTexto(chave));
    }

    template <typename T> void gravarParametro(const QString &chave, const std::optional<T> &valor) const
    {
        gravarTexto(chave, toDB<T>(valor));
    }

    template <typename T> static std::optional<QString> toDB(const std::optional<T> &valor);
    template <typename T> static std::optional<T> fromdb(const std::optional<QString> &texto);

private:
    std::optional<QString> lerTexto(const QString &chave) const;
    void gravarTexto(const QString &chave, const std::optional<QString> &texto) const;

    QString m_prefixo = QStringLiteral("Param:");
};

// Stored text forms: text as is, yes/no as "sim"/"nao", numbers in decimal, absent as NULL.
template <>
std::optional<QString> ParametroArmazenamentoDB::toDB<QString>(const std::optional<QString> &valor);
template <>
std::optional<QString> ParametroArmazenamentoDB::fromdb<QString>(const std::optional<QString> &texto);
template <> std::optional<QString> ParametroArmazenamentoDB::toDB<bool>(const std::optional<bool> &valor);
template <> std::optional<bool> ParametroArmazenamentoDB::fromdb<bool>(const std::optional<QString> &texto);
template <> std::optional<QString> ParametroArmazenamentoDB::toDB<qint64>(const std::optional<qint64> &valor);
template <>
std::optional<qint64> ParametroArmazenamentoDB::fromdb<qint64>(const std::optional<QString> &texto);
template <> std::optional<QString> ParametroArmazenamentoDB::toDB<double>(const std::optional<double> &valor);
template <>
std::optional<double> ParametroArmazenamentoDB::fromdb<double>(const std::optional<QString> &texto);

class ParametroControleBase
{
public:
    virtual ~ParametroControleBase() = default;
    // Forgets the cached value so the next read sees what another process stored.
    virtual void esquecerValor() = 0;
};

class ControladorDeCache
{
public:
    ParametroControleBase &getCache(const QString &chave) const;
    void addCache(const QString &chave, std::unique_ptr<ParametroControleBase> handle);
    void limparParaTestes() { m_handles.clear(); }
    void esquecerValores();

private:
    QHash<QString, std::shared_ptr<ParametroControleBase>> m_handles;
};

// A handle on one named, typed parameter: read from the table once per run, cached, written
// through. T is QString, bool, qint64 or double.
template <typename T> class ParametroControle : public ParametroControleBase
{
public:
    static ControladorDeCache &_cache();

    static ParametroControle<T> &obter(const QString &chave)
    {
        return armazenamentoEspecializado(chave, ParametroArmazenamentoDB());
    }

    static ParametroControle<T> &armazenamentoEspecializado(const QString &chave,
                                                            ParametroArmazenamentoDB armazenamento)
    {
        try {
            auto *handle = dynamic_cast<ParametroControle<T> *>(&_cache().getCache(chave));
            if (!handle)
                throw Excecao(QStringLiteral("Parâmetro ") + chave +
                              QStringLiteral(" registrado com outro tipo."));
            return *handle;
        } catch (const CacheMiss &) {
            auto *novo = new ParametroControle<T>(chave, std::move(armazenamento));
            _cache().addCache(chave, std::unique_ptr<ParametroControleBase>(novo));
            return *novo;
        }
    }

    std::optional<T> getParametro()
    {
        if (!m_carregado) {
            try {
                m_valor = m_armazenamento.lerParametro<T>(m_chave);
            } catch (...) {
                // A failed re-read keeps the value read before.
                if (!m_lido)
                    throw;
            }
            m_carregado = true;
            m_lido = true;
        }
        return m_valor;
    }

    void setParametro(const std::optional<T> &valor)
    {
        m_armazenamento.gravarParametro<T>(m_chave, valor);
        m_carregado = true;
        m_lido = true;
        m_valor = valor;
    }

    const QString &chave() const { return m_chave; }
    void esquecerValor() override { m_carregado = false; }

private:
    ParametroControle(QString chave, ParametroArmazenamentoDB armazenamento)
        : m_armazenamento(std::move(armazenamento))
        , m_chave(std::move(chave))
    {
    }

    ParametroArmazenamentoDB m_armazenamento;
    QString m_chave;
    bool m_carregado = false;
    bool m_lido = false;
    std::optional<T> m_valor;
};

// The one registry shared by every value type.
ControladorDeCache &registroParametros();
// Lets every parameter be read again from the database, where another process (a command line
// beside the window) may have changed it. Kept while a write of this process still waits for the
// database, so a pending value is never replaced by the stale stored one.
void recarregarParametros();

template <typename T> ControladorDeCache &ParametroControle<T>::_cache()
{
    return registroParametros();
}

ParametroControle<QString> &getParametroPastaUnificada();
ParametroControle<bool> &getServidorLigarInicializacao();
ParametroControle<QString> &_getAtualizacaoSelecionado();
