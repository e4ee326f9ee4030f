#!/usr/bin/env bash
# Two builds of Lumivox under the same status load, in alternating rounds (A-B, B-A, ...) so
# machine noise hits both alike: req/s, p99 and the server's CPU time per request (less noisy than latency on a
# shared machine). Each build serves from its own fresh folder on a free port.
#   bench/servidor/comparar.sh BUILD_A BUILD_B [rounds] [lua script]
# Default script: 200 distinct terminals with their identification headers.
set -euo pipefail
A=$(readlink -f "$1"); B=$(readlink -f "$2"); RODADAS=${3:-5}
AQUI=$(cd "$(dirname "$0")" && pwd)
LUA=${4:-$AQUI/terminais.lua}
DURACAO=${DURACAO:-10s}
command -v wrk >/dev/null || { echo "wrk não encontrado" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

rodada() {
    local bin=$1 dir pid porta t0 t1 saida
    dir=$(mktemp -d)
    mkdir -p "$dir/selecionados"
    head -c 1000000 /dev/urandom >"$dir/pacote_multimidia_selecionado.zip"
    (cd "$dir" && LUMIVOX_PORTA_SERVIDOR=0 exec "$bin" servidor >"$dir/porta.txt" 2>/dev/null) &
    pid=$!
    for _ in $(seq 100); do
        porta=$(sed -n 's/.*na porta \([0-9]*\).*/\1/p' "$dir/porta.txt" | head -1)
        [ -n "$porta" ] && curl -sf -o /dev/null "http://127.0.0.1:$porta/ping/" && break
        sleep 0.1
    done
    t0=$(ticks "$pid")
    saida=$(wrk -t1 -c16 -d"$DURACAO" --latency -s "$LUA" "http://127.0.0.1:$porta/update/status")
    t1=$(ticks "$pid")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    rm -rf "$dir"
    awk -v ticks=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" '
        /Requests\/sec/ {r = $2}
        / 99%/ {p = $2; if (p ~ /us$/) {sub("us", "", p); p /= 1000} else if (p ~ /ms$/) {sub("ms", "", p)} else {sub("s", "", p); p *= 1000}}
        /requests in/ {n = $1}
        END {printf "%.0f %.2f %.2f\n", r, p, ticks / hz * 1e6 / n}' <<<"$saida"
}

mediana() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: >/tmp/comparar.$$.a; : >/tmp/comparar.$$.b
trap 'rm -f /tmp/comparar.$$.a /tmp/comparar.$$.b' EXIT
printf '%-6s %-4s %10s %9s %12s\n' rodada lado 'req/s' 'p99 ms' 'CPU us/req'
for i in $(seq "$RODADAS"); do
    # A-B then B-A: whichever runs second in a pair is measured slower on this machine.
    ordem="A B"; [ $((i % 2)) -eq 0 ] && ordem="B A"
    for lado in $ordem; do
        if [ $lado = A ]; then bin=$A; else bin=$B; fi
        linha=$(rodada "$bin")
        echo "$linha" >>/tmp/comparar.$$.${lado,,}
        printf '%-6s %-4s %10s %9s %12s\n' "$i" "$lado" $linha
    done
done
for lado in A B; do
    f=/tmp/comparar.$$.${lado,,}
    printf 'mediana %s: %s req/s, p99 %s ms, %s us de CPU por requisição\n' "$lado" \
        "$(cut -d' ' -f1 "$f" | mediana)" "$(cut -d' ' -f2 "$f" | mediana)" "$(cut -d' ' -f3 "$f" | mediana)"
done
