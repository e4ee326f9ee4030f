/*
 * Signals a failure of the image stage, putting a fixed prefix before the message.
 */
#pragma once

#include "base/Excecao.h"

class FalhaProcessarImagemException : public Excecao
{
public:
    using Excecao::Excecao;
    QString texto() const override { return QStringLiteral("Falha ao processar imagens, ") + mensagem(); }
    LUMIVOX_EXCECAO(FalhaProcessarImagemException)
};
