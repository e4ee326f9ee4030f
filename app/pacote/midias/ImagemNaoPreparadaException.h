#pragma once

#include "base/Excecao.h"

// One picture cannot be prepared: the message is the reason in the operator's words, the
// detail (for the log only) what the decoder or writer said.
class ImagemNaoPreparadaException : public Excecao
{
public:
    explicit ImagemNaoPreparadaException(QString motivo, QString detalhe = {})
        : Excecao(std::move(motivo))
        , m_detalhe(std::move(detalhe))
    {
    }
    const QString &detalhe() const { return m_detalhe; }
    LUMIVOX_EXCECAO(ImagemNaoPreparadaException)

private:
    QString m_detalhe;
};
