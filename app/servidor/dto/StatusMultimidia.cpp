#include "servidor/dto/StatusMultimidia.h"

#include "pacote/download/PacoteDownload.h"

#include <cstdio>

namespace {
// QJsonObject would sort the keys; the order is part of the format, so write it by hand.
// Polled by every terminal all day long: plain byte appends, no JSON document.
void par(QByteArray &saida, const char *chave, const QString &valor)
{
    saida += '"';
    saida += chave;
    saida += "\":\"";
    for (const char c : valor.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            saida += '\\';
            saida += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            saida += escape;
        } else {
            saida += c;
        }
    }
    saida += '"';
}
} // namespace

QByteArray StatusMultimidia::toJson() const
{
    QByteArray json;
    json.reserve(128);
    json += '{';
    par(json, "versaoMultimidaGeral", versaoMultimidaGeral);
    json += ',';
    par(json, "versaoPropaganda", versaoPropaganda);
    json += ',';
    par(json, "versaoImagem", versaoImagem);
    json += ',';
    par(json, "versaoProduto", versaoProduto);
    json += '}';
    return json;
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
