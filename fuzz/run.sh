#!/bin/sh
# Builds the fuzz target with clang's libFuzzer and runs it for a bounded time; fails when the
# fuzzer finds a crash, a sanitizer report or an abort (the input is kept in build-fuzz/).
# Usage: fuzz/run.sh [SECONDS]   (default 60). CI runs it for a minute, before the test suite.
set -eu
cd "$(dirname "$0")/.."
SEGUNDOS=${1:-60}
OUT=build-fuzz
mkdir -p "$OUT/corpus"
QT_CFLAGS=$(pkg-config --cflags Qt6Core)
QT_LIBS=$(pkg-config --libs Qt6Core)
# The HTTP layer without its sockets (whatever files the parser is split into), the route
# table's matching and the image request body.
FONTES=""
for f in app/servidor/http/*.cpp; do
  if ! grep -qE 'Q_OBJECT|<QTcp|<QAbstractSocket|<QNetwork' "$f" "${f%.cpp}.h" 2>/dev/null; then
    FONTES="$FONTES $f"
  fi
done
# shellcheck disable=SC2086 # the lists are words on purpose
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -Iapp $QT_CFLAGS \
  fuzz/fuzz_servidor.cpp $FONTES app/servidor/dto/RequestBodyImagens.cpp \
  app/base/Excecao.cpp $QT_LIBS -o "$OUT/fuzz_servidor"
printf '\000/satisfacao/123/4' > "$OUT/corpus/voto"
printf '\001{"listaImagens":[{"nomeImage":"a.jpg","hashImage":"x","hashReduzido":null}]}' > "$OUT/corpus/imagens"
printf '\002GET /update/status HTTP/1.1\r\nHost: x\r\nnome: Caixa 2\r\n\r\n' > "$OUT/corpus/requisicao"
printf '\002POST /update/imagensLista HTTP/1.1\nTransfer-Encoding: chunked\nExpect: 100-continue\n\n5;x=1\r\nabcde\r\n0\r\nT: 1\r\n\r\nGET / HTTP/1.0\r\n\r\n' > "$OUT/corpus/chunked"
printf '\002POST /a HTTP/1.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc' > "$OUT/corpus/corpo"
# The corpus grows between runs of the same tree; a finding is written into $OUT as crash-*.
status=0
"$OUT/fuzz_servidor" -max_total_time="$SEGUNDOS" -print_final_stats=1 -artifact_prefix="$OUT/" \
  "$OUT/corpus" > "$OUT/fuzz.log" 2>&1 || status=$?
tail -20 "$OUT/fuzz.log"
if [ "$status" -ne 0 ]; then
  echo "fuzz_servidor falhou (código $status); a entrada está em $OUT/" >&2
  exit "$status"
fi
