/*
 * Stores named text parameters as rows of the parametros table and finds them again by name. A
 * value that is not set travels as NULL in both directions, through paraColuna on the way out and
 * textoOpcional on the way in, so it stays distinct from an empty text.
 */
#include "db/Parametros.h"

#include "db/ExceptionValidation.h"

namespace {
bool g_init = false;
}

ValoresColunas Parametros::toMap() const
{
    return {{QStringLiteral("nome"), paraColuna(nome)}, {QStringLiteral("buffer"), paraColuna(buffer)}};
}

void Parametros::setCampo(const QString &coluna, const QVariant &valor)
{
    if (coluna == QLatin1String("nome"))
        nome = textoOpcional(valor);
    else if (coluna == QLatin1String("buffer"))
        buffer = textoOpcional(valor);
}

void Parametros::valid() const
{
    VariableValidationHelper campoNome(QStringLiteral("nome"));
    campoNome.isNotNull(nome);
    campoNome.isString(nome, 3, 50);
    VariableValidationHelper(QStringLiteral("buffer")).isString(buffer, 0);
}

QStringList DaoParametros::getListNameOfTable() const
{
    return {QStringLiteral("id"), QStringLiteral("nome"), QStringLiteral("buffer")};
}

QList<CreateUpdateCommandTable> DaoParametros::getCreateUpdateTableList() const
{
    return {{1,
             QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS parametros(id INTEGER PRIMARY KEY, nome TEXT, buffer TEXT)"),
             getNameTable()}};
}

bool DaoParametros::isInit() const
{
    return g_init;
}
void DaoParametros::setInit(bool valor)
{
    g_init = valor;
}

// Nothing in the table makes nome unique, so several rows can match the name and only one is
// answered.
std::optional<Parametros> DaoParametros::getFirstForNome(const QString &nome)
{
    return getFirstWhere(QStringLiteral("nome = ?"), {nome});
}
