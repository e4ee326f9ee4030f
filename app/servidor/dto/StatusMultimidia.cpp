#include "servidor/dto/StatusMultimidia.h"

#include "pacote/download/PacoteDownload.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {
QByteArray par(const char *chave, const QString &valor)
{
    // QJsonObject would sort the keys; the order is part of the format, so write it by hand.
    return '"' + QByteArray(chave) + "\":" + QJsonDocument::fromVariant(QVariantList{valor}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}
} // namespace

QByteArray StatusMultimidia::toJson() const
{
    return '{' + par("versaoMultimidaGeral", versaoMultimidaGeral) + ',' + par("versaoPropaganda", versaoPropaganda)
        + ',' + par("versaoImagem", versaoImagem) + ',' + par("versaoProduto", versaoProduto) + '}';
}

StatusMultimidia getStatusMultimidia()
{
    StatusMultimidia s;
    s.versaoMultimidaGeral = PacoteGeral().getControleVersao();
    s.versaoPropaganda = PacotePropaganda().getControleVersao();
    s.versaoImagem = PacoteImagem().getControleVersao();
    s.versaoProduto = PacoteProdutos().getControleVersao();
    return s;
}
