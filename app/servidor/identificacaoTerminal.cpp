/*
 * Joins the headers that are present as ",name:[value]" pieces, then drops the first comma with
 * mid(1); with only mac sent, ",mac:[x]" becomes "{mac:[x]}".
 */
#include "servidor/identificacaoTerminal.h"

QString header2LogIndentificador(const RequisicaoHttp &requisicao)
{
    QString texto;
    for (const char *nome : {"nome", "nomeloja", "mac", "versaofirmware"}) {
        if (const auto valor = requisicao.cabecalho(nome))
            texto +=
                QLatin1Char(',') + QLatin1String(nome) + QStringLiteral(":[") + *valor + QLatin1Char(']');
    }
    if (texto.isEmpty())
        return QStringLiteral("não identificado");
    return QLatin1Char('{') + texto.mid(1) + QLatin1Char('}');
}
