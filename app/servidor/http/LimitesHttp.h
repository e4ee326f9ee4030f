#pragma once

#include <QtGlobal>

// Limits of the device server. None of them cuts a slow download that keeps progressing.
struct LimitesHttp
{
    qsizetype maxCabecalho = 64 * 1024;      // request line plus header block (431 beyond)
    qsizetype maxLinhaRequisicao = 8 * 1024; // request line alone (414 beyond)
    qsizetype maxLinhaCabecalho = 8 * 1024;  // one header line (431 beyond)
    qsizetype maxCorpo = 1024 * 1024;        // request body, decoded (413 beyond)
    qsizetype maxMolduraChunked = 64 * 1024; // chunk-size lines and trailers of one body (413 beyond)
    int msRequisicaoCompleta = 10'000;       // from the first byte of a request to its end
    int msOcioso = 30'000;                   // keep-alive connection that sends nothing
    int msSemProgresso = 60'000;             // queued answer bytes that the client does not take
    int msDescarte = 2'000;                  // after a refusal, what the client still sends is dropped
    int maxConexoes = 256;
    qint64 blocoEnvio = 256 * 1024;    // chunk read from a streamed body
    qint64 maxFilaEnvio = 1024 * 1024; // answer bytes queued on the socket before waiting
};
