/*
 * Carries the origin of a vote between memory and the rows of votoOrigem: toMap gives the named
 * values that inserir hands to the caller's transaction, and setCampo takes them back one column
 * at a time. The key is the vote's own id, so the optional id of the base class has no column
 * here.
 */
#include "db/OrigemVoto.h"

namespace {
bool g_init = false;
}

ValoresColunas OrigemVoto::toMap() const
{
    return {{QStringLiteral("idVoto"), idVoto},
            {QStringLiteral("loja"), loja},
            {QStringLiteral("mac"), mac},
            {QStringLiteral("nome"), nome}};
}

void OrigemVoto::setCampo(const QString &coluna, const QVariant &valor)
{
    if (coluna == QLatin1String("idVoto"))
        idVoto = valor.toLongLong();
    else if (coluna == QLatin1String("loja"))
        loja = valor.toString();
    else if (coluna == QLatin1String("mac"))
        mac = valor.toString();
    else if (coluna == QLatin1String("nome"))
        nome = valor.toString();
}

QStringList DaoOrigemVoto::getListNameOfTable() const
{
    return {QStringLiteral("idVoto"), QStringLiteral("loja"), QStringLiteral("mac"), QStringLiteral("nome")};
}

QList<CreateUpdateCommandTable> DaoOrigemVoto::getCreateUpdateTableList() const
{
    // Keyed by the vote's id: the reports join it to the votes by rowid.
    return {{1,
             QStringLiteral("CREATE TABLE IF NOT EXISTS votoOrigem(idVoto INTEGER PRIMARY KEY, loja TEXT, "
                            "mac TEXT, nome TEXT )"),
             getNameTable()}};
}

bool DaoOrigemVoto::isInit() const
{
    return g_init;
}

void DaoOrigemVoto::setInit(bool valor)
{
    g_init = valor;
}

// Set idVoto before the call: left at its default, 0 goes in as the key. Nothing is committed
// here; that is left to the owner of the transaction.
void DaoOrigemVoto::inserir(Transacao &transacao, const OrigemVoto &origem) const
{
    transacao.insert(getNameTable(), origem.toMap());
}
