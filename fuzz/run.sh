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
  fuzz/fuzz_servidor.cpp app/servidor/http/Roteador.cpp app/servidor/dto/RequestBodyImagens.cpp \
  app/utils/Excecao.cpp $QT_LIBS -o "$OUT/fuzz_servidor"
printf '\000/satisfacao/123/4' > "$OUT/corpus/voto"
printf '\001{"listaImagens":[{"nomeImage":"a.jpg","hashImage":"x","hashReduzido":null}]}' > "$OUT/corpus/imagens"
"$OUT/fuzz_servidor" -max_total_time="$SEGUNDOS" -print_final_stats=1 "$OUT/corpus" 2>&1 | tail -20
