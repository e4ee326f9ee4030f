/*
 * Ties the atualizacaocarregada table to its record type: toMap gives the values by column,
 * setCampo takes them back one column at a time, and the DAO supplies the column list, the
 * creation command and the lookups by version.
 */
#include "db/AtualizacaoDisponivel.h"

namespace {
// Kept outside the class, so every instance of the DAO shares one flag.
bool g_init = false;
}

ValoresColunas AtualizacaoDisponivel::toMap() const
{
    return {{QStringLiteral("versao"), versao},
            {QStringLiteral("path"), paraColuna(path)},
            {QStringLiteral("dataImport"), paraColuna(dataImport)},
            {QStringLiteral("hash"), paraColuna(hash)}};
}

void AtualizacaoDisponivel::setCampo(const QString &coluna, const QVariant &valor)
{
    // A column without a branch here, such as id, is ignored.
    if (coluna == QLatin1String("versao"))
        versao = valor.toString();
    else if (coluna == QLatin1String("path"))
        path = textoOpcional(valor);
    else if (coluna == QLatin1String("dataImport"))
        dataImport = textoOpcional(valor);
    else if (coluna == QLatin1String("hash"))
        hash = textoOpcional(valor);
}

QStringList DaoAtualizacaoDisponivel::getListNameOfTable() const
{
    return {QStringLiteral("id"), QStringLiteral("versao"), QStringLiteral("path"),
            QStringLiteral("dataImport"), QStringLiteral("hash")};
}

QList<CreateUpdateCommandTable> DaoAtualizacaoDisponivel::getCreateUpdateTableList() const
{
    // IF NOT EXISTS lets the command run again on a database that already has the table.
    return {{1,
             QStringLiteral("CREATE TABLE IF NOT EXISTS atualizacaocarregada(id INTEGER PRIMARY KEY, versao "
                            "TEXT, path TEXT, dataImport TEXT, hash TEXT )"),
             getNameTable()}};
}

bool DaoAtualizacaoDisponivel::isInit() const
{
    return g_init;
}
void DaoAtualizacaoDisponivel::setInit(bool valor)
{
    g_init = valor;
}

std::optional<AtualizacaoDisponivel> DaoAtualizacaoDisponivel::getFirstForVersao(const QString &versao)
{
    return getFirstWhere(QStringLiteral("versao = ?"), {versao});
}

void DaoAtualizacaoDisponivel::deleteForVersao(const QString &versao, Transacao *transacao)
{
    // The column has no unique constraint, so this may delete several rows.
    deleteWithWhere(QStringLiteral("versao = ?"), {versao}, transacao);
}
