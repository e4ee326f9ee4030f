#pragma once

#include "base/Excecao.h"

// A spreadsheet export that could not be written. The message is the underlying error's text;
// `linhaLog()` is the error line to log and `aviso()` the notice for the operator.
class FalhaExportarRelatorio : public Excecao
{
public:
    using Excecao::Excecao;
    virtual QString linhaLog() const { return QStringLiteral("Falha ao exportar relatório - ") + texto(); }
    virtual QString aviso() const { return QStringLiteral("Falha ao gerar arquivo de exportação."); }
    LUMIVOX_EXCECAO(FalhaExportarRelatorio)
};

// The target file refused access, typically because a spreadsheet program holds it open.
class ArquivoAbertoException : public FalhaExportarRelatorio
{
public:
    using FalhaExportarRelatorio::FalhaExportarRelatorio;
    QString linhaLog() const override { return QStringLiteral("Arquivo já aberto - ") + texto(); }
    QString aviso() const override
    {
        return QStringLiteral("O arquivo está aberto em outro programa. Feche-o e tente novamente.");
    }
    LUMIVOX_EXCECAO(ArquivoAbertoException)
};
