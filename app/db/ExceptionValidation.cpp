/*
 * Reports rejected field values as exceptions that carry the field name, and logs each one when it
 * is built, even if a caller later handles it quietly.
 */
#include "db/ExceptionValidation.h"

#include "logs/loggers.h"

ExceptionValidation::ExceptionValidation(QString campo, QString mensagem)
    : Excecao(std::move(mensagem))
    , m_campo(std::move(campo))
{
    // The parameters have been moved from by now, so the text is read from the member and the base
    // class.
    loggerBanco().d(QStringLiteral("Exceção de validação [") + m_campo + QStringLiteral("] - [") +
                    this->mensagem() + QLatin1Char(']'));
}

VariableValidationHelper::VariableValidationHelper(QString campo)
    : m_campo(std::move(campo))
{
}

void VariableValidationHelper::isNotNull(const std::optional<QString> &valor) const
{
    if (!valor)
        throw ExceptionValidation(m_campo, QStringLiteral("Não pode ser vazio."));
}

void VariableValidationHelper::isString(const std::optional<QString> &valor, int minimo,
                                        std::optional<int> maxLenght) const
{
    // A missing value passes; requiring one is left to isNotNull. Both limits are inclusive.
    if (!valor)
        return;
    if (valor->size() < minimo)
        throw ExceptionValidation(m_campo, QStringLiteral("menor que o permitido (%1).").arg(minimo));
    if (maxLenght && valor->size() > *maxLenght)
        throw ExceptionValidation(m_campo, QStringLiteral("maior que o permitido (%1).").arg(*maxLenght));
}
