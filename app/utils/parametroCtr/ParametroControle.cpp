/*
 * Stores typed parameters as text rows and keeps one cached handle per key for the whole process.
 * A read goes from the handle through lerTexto and fromdb; a write goes through toDB and
 * gravarTexto into the write queue, while the handle takes the new value at once. The registry
 * owns the handles, and forgetting values only marks them for a fresh read.
 */
#include "utils/parametroCtr/ParametroControle.h"

#include "db/FilaEscrita.h"
#include "db/Parametros.h"

template <>
std::optional<QString> ParametroArmazenamentoDB::toDB<QString>(const std::optional<QString> &valor)
{
    return valor;
}

template <> std::optional<QString> ParametroArmazenamentoDB::toDB<bool>(const std::optional<bool> &valor)
{
    if (!valor)
        return std::nullopt;
    return *valor ? QStringLiteral("sim") : QStringLiteral("nao");
}

template <> std::optional<QString> ParametroArmazenamentoDB::toDB<qint64>(const std::optional<qint64> &valor)
{
    if (!valor)
        return std::nullopt;
    return QString::number(*valor);
}

template <> std::optional<QString> ParametroArmazenamentoDB::toDB<double>(const std::optional<double> &valor)
{
    if (!valor)
        return std::nullopt;
    // Seventeen significant digits are enough for any double to read back as the same value; the
    // default six would lose precision.
    return QString::number(*valor, 'g', 17);
}

template <>
std::optional<QString> ParametroArmazenamentoDB::fromdb<QString>(const std::optional<QString> &texto)
{
    return texto;
}

template <> std::optional<bool> ParametroArmazenamentoDB::fromdb<bool>(const std::optional<QString> &texto)
{
    if (!texto)
        return std::nullopt;
    // Only the exact text "sim" is true; anything else stored reads as false, not as absent.
    return *texto == QLatin1String("sim");
}

template <>
std::optional<qint64> ParametroArmazenamentoDB::fromdb<qint64>(const std::optional<QString> &texto)
{
    if (!texto)
        return std::nullopt;
    bool ok = false;
    const qint64 v = texto->trimmed().toLongLong(&ok);
    // Text that is not a whole number reads as absent, just like a NULL.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

template <>
std::optional<double> ParametroArmazenamentoDB::fromdb<double>(const std::optional<QString> &texto)
{
    if (!texto)
        return std::nullopt;
    bool ok = false;
    const double v = texto->trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<QString> ParametroArmazenamentoDB::lerTexto(const QString &chave) const
{
    const auto linha = DaoParametros().getFirstForNome(_addMarkOfDB(chave));
    if (!linha)
        return std::nullopt;
    return linha->buffer;
}

void ParametroArmazenamentoDB::gravarTexto(const QString &chave, const std::optional<QString> &texto) const
{
    const QString nome = _addMarkOfDB(chave);
    // The name and text are captured by value because the write may still be waiting after this
    // call returns.
    FilaEscrita::instancia().escrever(QStringLiteral("Falha ao gravar o parâmetro ") + chave, [nome, texto] {
        DaoParametros dao;
        dao.runTransaction([&](Transacao &t) {
            // Read inside the transaction: another process may have written the row meanwhile.
            const auto linhas =
                t.query(dao.getNameTable(), dao.getListNameOfTable(), QStringLiteral("nome = ?"), {nome});
            // Starting from the stored row updates it in place; an empty record is used only when
            // the name has no row yet.
            Parametros registro =
                linhas.isEmpty() ? Parametros() : DaoParametros::fromList(linhas.mid(0, 1)).first();
            registro.nome = nome;
            registro.buffer = texto;
            dao.saveTransasional(t, registro);
        });
    });
}

ParametroControleBase &ControladorDeCache::getCache(const QString &chave) const
{
    const auto it = m_handles.constFind(chave);
    // armazenamentoEspecializado catches exactly this type to create the handle on first use, so
    // another exception here would break every first access.
    if (it == m_handles.cend())
        throw CacheMiss(chave);
    return **it;
}

void ControladorDeCache::addCache(const QString &chave, std::unique_ptr<ParametroControleBase> handle)
{
    // QHash needs copyable values, hence the shared_ptr. Inserting under an existing key would
    // destroy the old handle and leave references to it dangling; armazenamentoEspecializado adds
    // only after a miss.
    m_handles.insert(chave, std::shared_ptr<ParametroControleBase>(std::move(handle)));
}

void ControladorDeCache::esquecerValores()
{
    for (const auto &handle : std::as_const(m_handles))
        handle->esquecerValor();
}

void recarregarParametros()
{
    // While writes are pending the call does nothing and schedules no retry; a later call has to
    // do the refresh.
    if (FilaEscrita::instancia().pendentes() == 0)
        registroParametros().esquecerValores();
}

ControladorDeCache &registroParametros()
{
    // Never deleted, so handle references stay valid even while other static objects are destroyed
    // at exit.
    static ControladorDeCache *registro = new ControladorDeCache;
    return *registro;
}

ParametroControle<QString> &getParametroPastaUnificada()
{
    // Stored in the row "Param:SelecionadoPastaUnificada". A key belongs to one type: obter throws
    // if it is asked for again with another T.
    return ParametroControle<QString>::obter(QStringLiteral("SelecionadoPastaUnificada"));
}

ParametroControle<bool> &getServidorLigarInicializacao()
{
    return ParametroControle<bool>::obter(QStringLiteral("ServidorLigarInicializacao"));
}

ParametroControle<QString> &_getAtualizacaoSelecionado()
{
    return ParametroControle<QString>::obter(QStringLiteral("versaoSelecionada"));
}
