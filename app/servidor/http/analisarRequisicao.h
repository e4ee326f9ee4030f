#pragma once

#include "servidor/http/LimitesHttp.h"
#include "servidor/http/MensagemHttp.h"

#include <QByteArrayView>
#include <QList>
#include <QPair>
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
    // Completa: the request with its decoded body. From analisarRequisicao, Incompleta with
    // `cabecalhoCompleto`: the request line and headers, no body yet.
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

// How far the reading of one request has come: each step goes on from here when more bytes
// arrive, so a head or body that trickles in is read once, not again per arrival. Positions
// count from the start of the bytes given to continuarAnalise.
struct EstadoAnalise
{
    enum class Etapa { LinhaRequisicao, Cabecalhos, Corpo };
    enum class FaseParte { Tamanho, Dados, Trailer };
    Etapa etapa = Etapa::LinhaRequisicao;
    qsizetype inicio = -1; // first byte of the request line; -1 while only blank lines came
    qsizetype linha = 0;   // start of the line being read
    qsizetype busca = 0;   // where the search for that line's LF goes on
    RequisicaoHttp requisicao;

    // Set once the head is complete.
    qsizetype fimCabecalho = 0;
    bool chunked = false;
    qint64 tamanhoCorpo = 0;
    bool manterAberta = true;
    bool esperaContinuar = false;

    // A chunked body: the chunk being read, the data of those read, and their running sums.
    FaseParte fase = FaseParte::Tamanho;
    QPair<qsizetype, qsizetype> parte; // start, length
    QList<QPair<qsizetype, qsizetype>> partes;
    qint64 decodificado = 0;
    qsizetype moldura = 0; // bytes of size lines and trailers

    bool cabecalhoCompleto() const { return etapa == Etapa::Corpo; }
};

// Parses one request from the start of `dados` (blank lines before it are skipped). Pure: no
// socket, no state; calling it again with more bytes gives the same answer for the same
// request. Line ends are CRLF or a bare LF; a bare CR is an error. Bodies are framed by
// Content-Length or by the chunked transfer coding (extensions and trailers ignored).
ResultadoAnalise analisarRequisicao(QByteArrayView dados, const LimitesHttp &limites);

// The same in steps (request line, header block, body framing), going on from `estado` over the
// same bytes at the front of `dados` and whatever arrived after them: what a step has read is
// not read again. `estado` starts default-constructed; after Completa or Erro, start a new one.
// On Completa the request is moved out of `estado` into the result; while the body is awaited
// the head is in `estado.requisicao`.
ResultadoAnalise continuarAnalise(QByteArrayView dados, EstadoAnalise &estado, const LimitesHttp &limites);
