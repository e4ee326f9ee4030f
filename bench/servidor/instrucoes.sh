#!/usr/bin/env bash
# Instructions per status request of two builds, counted by callgrind: free of the machine's
# noise that wall-clock benchmarks suffer on a shared two-core box. Each build serves a fresh
# folder under callgrind twice, N1 and N2 requests of 200 distinct terminals (keep-alive, one
# connection); (total(N2) - total(N1)) / (N2 - N1) removes start-up and stop. Per-second work
# (the register's batches) is over-counted: under callgrind a second holds far fewer requests.
# So the figure to compare is the request path (ConexaoHttp::processarBuffer, inclusive).
#   bench/servidor/instrucoes.sh BUILD_A BUILD_B [N1 N2]    (needs valgrind)
set -euo pipefail
A=$(readlink -f "$1"); B=$(readlink -f "$2"); N1=${3:-1000}; N2=${4:-5000}
AQUI=$(cd "$(dirname "$0")" && pwd)
command -v valgrind >/dev/null || apt-get install -y -q valgrind >/dev/null
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

contar() { # build N → "total request_path register_path"
    local bin=$1 n=$2 dir pid porta saida=$TMP/cg.$RANDOM.out
    dir=$(mktemp -d -p "$TMP")
    mkdir -p "$dir/selecionados"
    head -c 1000 /dev/urandom >"$dir/pacote_multimidia_selecionado.zip"
    (cd "$dir" && LUMIVOX_PORTA_SERVIDOR=0 exec valgrind --tool=callgrind --callgrind-out-file="$saida" \
        "$bin" servidor >"$dir/porta.txt" 2>/dev/null) &
    pid=$!
    porta=""
    for _ in $(seq 600); do
        porta=$(sed -n 's/.*na porta \([0-9]*\).*/\1/p' "$dir/porta.txt" | head -1)
        [ -n "$porta" ] && break
        sleep 0.1
    done
    python3 "$AQUI/status_terminais.py" "$porta" "$n"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    callgrind_annotate --inclusive=yes "$saida" 2>/dev/null | awk '
        /PROGRAM TOTALS/ {gsub(",", "", $1); t = $1}
        /ConexaoHttp::processarBuffer\(\)/ {gsub(",", "", $1); r = $1}
        /acompanharTerminal\(/ {gsub(",", "", $1); a = $1}
        END {print t + 0, r + 0, a + 0}'
}

medir() {
    local bin=$1 um dois
    read -r -a um <<<"$(contar "$bin" "$N1")"
    read -r -a dois <<<"$(contar "$bin" "$N2")"
    local d=$((N2 - N1))
    echo "$(((dois[1] - um[1]) / d)) $(((dois[2] - um[2]) / d)) $(((dois[0] - um[0]) / d))"
}

read -r ra ta xa <<<"$(medir "$A")"
read -r rb tb xb <<<"$(medir "$B")"
printf '%-3s %14s %16s %14s\n' '' 'caminho/req' 'registro/req' 'total/req'
printf '%-3s %14s %16s %14s\n' A "$ra" "$ta" "$xa" B "$rb" "$tb" "$xb"
awk -v a="$ra" -v b="$rb" 'BEGIN {printf "B/A no caminho da requisição: %.3f\n", b / a}'
