#pragma once

#include <QtGlobal>

// Limits of the device server. None of them cuts a slow download that keeps progressing.
struct LimitesHttp
{
    qsizetype maxCabecalho = 64 * 1024;      // request line plus header block
    qsizetype maxCorpo = 1024 * 1024;        // request body (413 beyond)
    int msRequisicaoCompleta = 10'000;       // from the first byte of a request to its end
    int msOcioso = 30'000;                   // keep-alive connection that sends nothing
    int msSemProgresso = 60'000;             // download whose client stopped reading
    int maxConexoes = 256;
    qint64 blocoEnvio = 256 * 1024;          // chunk read from a streamed body
    qint64 maxFilaEnvio = 1024 * 1024;       // bytes queued on the socket before waiting
};
