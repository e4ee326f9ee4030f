#pragma once

#include <QtGlobal>

// Limits of the device server. A download that keeps progressing is cut only under pressure:
// when a new connection finds every place taken, and then the slowest first (ServidorHttp).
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
    // After the client acknowledged every byte of an answer: a quiet time without a reset
    // before the answer counts as delivered (a client that closes with bytes unread resets).
    int msSilencioEntrega = 2'000;

    int maxConexoes = 256;
    // One client address: a terminal is one address, so one host cannot take every place.
    int maxConexoesPorEndereco = 32;
    // Places kept for everything but downloads: beyond `maxConexoes - reservaPequenas`
    // downloads, a newcomer may cut the slowest one.
    int reservaPequenas = 32;
    // Under pressure, a download that has run a whole window below this rate may be cut.
    qint64 minTaxaDownload = 16 * 1024; // bytes per second
    int msJanelaTaxa = 10'000;

    qint64 blocoEnvio = 64 * 1024;     // chunk read from a streamed body
    qint64 maxFilaArquivo = 64 * 1024; // streamed body bytes queued before the next chunk is read
    qint64 maxFilaEnvio = 1024 * 1024; // answer bytes queued on the socket before requests wait
};
