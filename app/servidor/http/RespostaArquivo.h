#pragma once

#include "servidor/http/MensagemHttp.h"

#include <QByteArray>
#include <QFileDevice>

#include <memory>
#include <optional>

// What tells one version of a file from another: a file rewritten or replaced (a package is
// built under another name and renamed over the old one) changes at least one of them.
struct IdentidadeArquivo
{
    qint64 tamanho = 0;
    qint64 modificacaoNs = 0; // since 1970-01-01 00:00 UTC
    quint64 inode = 0;

    // Strong entity tag, quotes included.
    QByteArray etag() const;
    // Modification time as an HTTP date.
    QByteArray ultimaModificacao() const;
    qint64 modificacaoSegundos() const;
    // Of the file open on this device (the bytes that will be sent); nullopt when unknown.
    static std::optional<IdentidadeArquivo> de(const QFileDevice &arquivo);
};

// IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT") of seconds since 1970-01-01 UTC.
QByteArray formatarDataHttp(qint64 segundos);
// Seconds since 1970-01-01 UTC of an HTTP date in any of its three forms (RFC 9110, 5.6.7).
std::optional<qint64> lerDataHttp(QByteArrayView texto);

// Which answer a request's conditional and range headers call for (RFC 9110, 13.2.2 and 14).
struct DecisaoArquivo
{
    enum class Tipo {
        Inteiro,           // 200, the whole file
        Parcial,           // 206, `tamanho` bytes from `inicio`
        NaoModificado,     // 304, no body
        ForaDoArquivo,     // 416, the range lies outside the file
        PrecondicaoFalhou, // 412: If-Match or If-Unmodified-Since is false
    };
    Tipo tipo = Tipo::Inteiro;
    qint64 inicio = 0;
    qint64 tamanho = 0;
    // The request carried Range, If-None-Match, If-Modified-Since, If-Range, If-Match or
    // If-Unmodified-Since. Only then does the answer carry validators and range headers: a
    // plain request gets the plain answer.
    bool validadores = false;
    // The 304 or the range was chosen by the file's own ETag (If-None-Match, If-Range), not by a
    // date: the client shows it holds this very file.
    bool porEtag = false;
};
DecisaoArquivo decidirArquivo(const RequisicaoHttp &requisicao, const IdentidadeArquivo &identidade);

// The answer with a file open for reading: `cabecalhos` are the plain answer's headers, kept
// in their order; validators and range headers follow them when the request asked for them.
// A file whose identity cannot be read is sent whole, as a plain answer.
RespostaHttp respostaArquivo(const RequisicaoHttp &requisicao, std::shared_ptr<QFileDevice> arquivo,
                             const CabecalhosHttp &cabecalhos, DecisaoArquivo::Tipo *tipo = nullptr);
