#pragma once

#include "base/Excecao.h"

// A name that the campaign files cannot hold: they have no quoting, so a ";" (field
// separator), a "," inside a list field or a line break would corrupt every later field.
class NomeInvalidoException : public Excecao
{
public:
    using Excecao::Excecao;
    LUMIVOX_EXCECAO(NomeInvalidoException)
};

// Each throws NomeInvalidoException with the text shown to the operator.
void validarNomeCampanha(const QString &nome);
void validarNomeArquivoMultimidia(const QString &nome);
void validarNomeGrupo(const QString &nome);
