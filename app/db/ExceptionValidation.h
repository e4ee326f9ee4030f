/*
 * Ties a validation failure to the field that caused it, with a helper that checks optional text
 * for one field and throws on the first broken rule.
 */
#pragma once

#include "base/Excecao.h"

class ExceptionValidation : public Excecao
{
public:
    ExceptionValidation(QString campo, QString mensagem);
    const QString &campo() const { return m_campo; }
    LUMIVOX_EXCECAO(ExceptionValidation)

private:
    QString m_campo;
};

class VariableValidationHelper
{
public:
    explicit VariableValidationHelper(QString campo);
    void isNotNull(const std::optional<QString> &valor) const;
    void isString(const std::optional<QString> &valor, int minimo,
                  std::optional<int> maxLenght = std::nullopt) const;

private:
    QString m_campo;
};
