/*
 * Turns a row record into one line of text and converts optional texts to and from column values,
 * an unset optional being an invalid QVariant.
 */
#include "db/TableTemplate.h"

// An unsaved parameter gives, for example, "Row parametros id:[null] {nome: abc, buffer: null}".
QString TableTemplate::patternClassToString(const QString &tabela) const
{
    QStringList campos;
    for (const auto &[nome, valor] : toMap())
        campos << nome + QStringLiteral(": ") + (valor.isNull() ? QStringLiteral("null") : valor.toString());
    return QStringLiteral("Row ") + tabela + QStringLiteral(" id:[") +
           (id ? QString::number(*id) : QStringLiteral("null")) + QStringLiteral("] {") +
           campos.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QVariant paraColuna(const std::optional<QString> &valor)
{
    return valor ? QVariant(*valor) : QVariant();
}

std::optional<QString> textoOpcional(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid())
        return std::nullopt;
    return valor.toString();
}
