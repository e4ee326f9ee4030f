#!/bin/sh
# Times the campaign screen (50 campaigns x 20 media files) in a RelWithDebInfo build and prints
# the median of each phase. Usage: rodar.sh [RUNS] [REFERENCE_BENCH]
#   REFERENCE_BENCH: a bench_telaCampanha built from another revision (e.g. a copy kept from
#   before a change); it runs in the same session and the ratios are printed.
# Env: BUILD (default build-bench beside the sources).
set -eu
AQUI=$(cd "$(dirname "$0")" && pwd)
FONTE=$(cd "$AQUI/../.." && pwd)
BUILD=${BUILD:-$FONTE/build-bench}
RUNS=${1:-7}
REF=${2:-}
cmake -S "$FONTE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVOX_BENCH=ON \
  -DLUMIVOX_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target bench_telaCampanha >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ATUAL=$(mktemp); REFS=$(mktemp)
trap 'rm -f "$ATUAL" "$REFS"' EXIT
"$BUILD/bench/telaCampanha/bench_telaCampanha" "$RUNS" | tee "$ATUAL"
if [ -n "$REF" ]; then
  echo "referencia ($REF):"
  "$REF" "$RUNS" | tail -n +2 | tee "$REFS"
  echo "razao referencia / atual (fases presentes nas duas):"
  # Phase name = the line without its last field; joined by name.
  awk 'NR == FNR { v = $NF; $NF = ""; ref[$0] = v; next }
       { v = $NF; $NF = ""; if ($0 in ref && v > 0) printf "  %-38s %8.1fx\n", $0, ref[$0] / v }' \
    "$REFS" "$ATUAL"
fi
