/*
 * Hands the text to Excecao and logs it on construction, before any handler runs.
 */
#include "atualizacao/ControleAtualizacaoException.h"

#include "logs/loggers.h"

ControleAtualizacaoException::ControleAtualizacaoException(const QString &mensagem)
    : Excecao(mensagem)
{
    logger().d(QStringLiteral("Exceção do controlador de atualizacao [") + mensagem + QStringLiteral("]"));
}
