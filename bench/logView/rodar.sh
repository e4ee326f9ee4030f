#!/bin/sh
# Times the server log view on a large access log in a RelWithDebInfo build: click to text on
# screen, the longest event-loop turn meanwhile, memory. Reference: `tail -n 10000` of the same
# file, run in the same session (the view shows the same last lines).
# Usage: rodar.sh [MB] [RUNS]   (default 300 MB, 5 runs). Env: BUILD (default build-bench).
set -eu
AQUI=$(cd "$(dirname "$0")" && pwd)
FONTE=$(cd "$AQUI/../.." && pwd)
BUILD=${BUILD:-$FONTE/build-bench}
MB=${1:-300}
RUNS=${2:-5}
cmake -S "$FONTE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVOX_BENCH=ON \
  -DLUMIVOX_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target bench_logView >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
# Access-log lines as the server writes them, numbered.
awk -v mb="$MB" 'BEGIN {
  alvo = mb * 1048576; n = 0; total = 0
  while (total < alvo) {
    n++
    linha = sprintf("2026-05-%02dT10:%02d:%02d.%06d|info|Solicitação de pacote geral do equipamento [loja-%02d caixa-%d 192.168.0.%d], baixado arquivo de [2026-05-01T08:00:00].", n % 28 + 1, n % 60, n % 60, n % 1000000, n % 40, n % 7, n % 250)
    print linha
    total += length(linha) + 1
  }
}' > "$DIR/servidorAcesso.log"
cd "$DIR"
"$BUILD/bench/logView/bench_logView" "$RUNS" | tee saida.txt
TEMPOS=""
for i in $(seq "$RUNS"); do
  T0=$(date +%s%N); tail -n 10000 servidorAcesso.log > /dev/null; T1=$(date +%s%N)
  TEMPOS="$TEMPOS $(( (T1 - T0) / 1000 ))"
done
echo "$TEMPOS" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "  referencia: tail -n 10000 (ms)         %10.1f\n", m / 1000 }' | tee -a saida.txt
awk '/clique ate o texto/ { v = $NF } /referencia/ { r = $NF } END {
  if (r > 0) printf "  razao vista / tail                     %10.1fx\n", v / r }' saida.txt
