#pragma once

#include "db/Executor.h"

#include <optional>

// Base of the row records: the optional id plus one field per column.
class TableTemplate
{
public:
    virtual ~TableTemplate() = default;

    std::optional<qint64> id;

    // Columns written on save, in table order, id excluded.
    virtual ValoresColunas toMap() const = 0;
    // Assigns one column read from the table; unknown names are ignored.
    virtual void setCampo(const QString &coluna, const QVariant &valor) = 0;
    // Runs before every save; throws ExceptionValidation.
    virtual void valid() const {}

    QString patternClassToString(const QString &tabela) const;
};

// Conversions between optional fields and column values.
QVariant paraColuna(const std::optional<QString> &valor);
std::optional<QString> textoOpcional(const QVariant &valor);
