#pragma once

#include "base/Excecao.h"

// Failure of the firmware catalogue with a text for the operator.
class ControleAtualizacaoException : public Excecao
{
public:
    explicit ControleAtualizacaoException(const QString &mensagem);
    LUMIVOX_EXCECAO(ControleAtualizacaoException)
};
