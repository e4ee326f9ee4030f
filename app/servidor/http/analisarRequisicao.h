#pragma once

#include "servidor/http/LimitesHttp.h"
#include "servidor/http/MensagemHttp.h"

#include <QByteArrayView>
#include <QString>

// What the bytes at the front of a connection's buffer hold.
struct ResultadoAnalise
{
    enum class Tipo {
        Incompleta, // more bytes are needed
        Completa,   // one whole request: `requisicao`, taking the first `tamanhoQuadro` bytes
        Erro,       // answer `status` and close: the framing cannot be trusted
    };
    Tipo tipo = Tipo::Incompleta;
    // Completa: the request with its decoded body. Incompleta with `cabecalhoCompleto`: the
    // request line and headers, no body yet.
    RequisicaoHttp requisicao;
    qsizetype tamanhoQuadro = 0;
    bool cabecalhoCompleto = false;
    // Whether the connection may carry another request after this one's answer.
    bool manterAberta = true;
    // An HTTP/1.1 request with "Expect: 100-continue" and a body to come.
    bool esperaContinuar = false;
    int status = 0;
    QString motivo; // Erro: a short Portuguese text for the log
};

// Parses one request from the start of `dados` (blank lines before it are skipped). Pure: no
// socket, no state; calling it again with more bytes gives the same answer for the same
// request. Line ends are CRLF or a bare LF; a bare CR is an error. Bodies are framed by
// Content-Length or by the chunked transfer coding (extensions and trailers ignored).
ResultadoAnalise analisarRequisicao(QByteArrayView dados, const LimitesHttp &limites);
