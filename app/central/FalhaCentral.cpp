/*
 * Builds the failure and its operator text: the message, the detail in parentheses, then the hint
 * after "Dica:", leaving out empty parts.
 */
#include "central/FalhaCentral.h"

FalhaCentral::FalhaCentral(Tipo tipo, QString mensagem, QString sqlstate, QString detalhe, QString dica)
    : Excecao(std::move(mensagem))
    , m_tipo(tipo)
    , m_sqlstate(std::move(sqlstate))
    , m_detalhe(std::move(detalhe))
    , m_dica(std::move(dica))
{
}

QString FalhaCentral::texto() const
{
    QString t = mensagem();
    if (!m_detalhe.isEmpty())
        t += QStringLiteral(" (") + m_detalhe + QLatin1Char(')');
    if (!m_dica.isEmpty())
        t += QStringLiteral(" Dica: ") + m_dica;
    return t;
}
