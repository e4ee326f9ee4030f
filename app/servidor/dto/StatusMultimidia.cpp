#include "servidor/dto/StatusMultimidia.h"

#include "base/fioPrincipal.h"
#include "pacote/ZipEscritor.h"
#include "pacote/download/PacoteDownload.h"

#include <QElapsedTimer>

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
    // Every terminal polls this all day; four file checks per poll cost more than the rest of
    // the answer. The stamps are kept for at most 100 ms, and dropped at once when this
    // process finishes a package. Event-loop thread only.
    AFIRMAR_FIO_PRINCIPAL();
    static QElapsedTimer idade;
    static StatusMultimidia guardado;
    static quint64 geracao = 0;
    const quint64 atual = geracaoArquivosZip();
    if (idade.isValid() && idade.elapsed() < 100 && geracao == atual)
        return guardado;
    StatusMultimidia s;
    s.versaoMultimidaGeral = PacoteGeral().getControleVersao();
    s.versaoPropaganda = PacotePropaganda().getControleVersao();
    s.versaoImagem = PacoteImagem().getControleVersao();
    s.versaoProduto = PacoteProdutos().getControleVersao();
    guardado = s;
    geracao = atual;
    idade.start();
    return s;
}
