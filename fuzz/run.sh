#!/bin/sh
# Builds the fuzz target with clang's libFuzzer and runs it for a bounded time.
# Usage: fuzz/run.sh [SECONDS]   (default 60). Not part of CI.
set -eu
cd "$(dirname "$0")/.."
SEGUNDOS=${1:-60}
OUT=build-fuzz
mkdir -p "$OUT/corpus"
QT_CFLAGS=$(pkg-config --cflags Qt6Core)
QT_LIBS=$(pkg-config --libs Qt6Core)
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -Iapp $QT_CFLAGS \
  fuzz/fuzz_servidor.cpp app/servidor/http/Roteador.cpp app/servidor/http/analisarRequisicao.cpp \
  app/servidor/http/MensagemHttp.cpp app/servidor/dto/RequestBodyImagens.cpp \
  app/base/Excecao.cpp $QT_LIBS -o "$OUT/fuzz_servidor"
printf '\000/satisfacao/123/4' > "$OUT/corpus/voto"
printf '\001{"listaImagens":[{"nomeImage":"a.jpg","hashImage":"x","hashReduzido":null}]}' > "$OUT/corpus/imagens"
printf '\002GET /update/status HTTP/1.1\r\nHost: x\r\nnome: Caixa 2\r\n\r\n' > "$OUT/corpus/requisicao"
printf '\002POST /update/imagensLista HTTP/1.1\nTransfer-Encoding: chunked\nExpect: 100-continue\n\n5;x=1\r\nabcde\r\n0\r\nT: 1\r\n\r\nGET / HTTP/1.0\r\n\r\n' > "$OUT/corpus/chunked"
printf '\002POST /a HTTP/1.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc' > "$OUT/corpus/corpo"
"$OUT/fuzz_servidor" -max_total_time="$SEGUNDOS" -print_final_stats=1 "$OUT/corpus" 2>&1 | tail -20
