#!/bin/bash
# Device server against nginx on loopback, same files, same run. On demand only (not CI).
# Usage: bench/servidor/bench.sh [SIZE_MB (default 2048)] [RUNS (default 3)]
# Installs nginx-light and wrk from Debian when missing; nginx runs on its own port with its
# own config and pid file and is stopped by that PID. Our server runs as `Lumivox servidor`
# (port 8000). Prints medians and ratios (ours / nginx).
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
LUMIVOX=${LUMIVOX:-$RAIZ/build/Lumivox}
SIZE_MB=${1:-2048}
RUNS=${2:-3}
PORTA_NGINX=18088
command -v nginx >/dev/null || apt-get install -y -q nginx-light >/dev/null
command -v wrk >/dev/null || apt-get install -y -q wrk >/dev/null
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

DIR=$(mktemp -d /tmp/bench-servidor.XXXXXX)
chmod 755 "$DIR" # nginx workers run as an unprivileged user
SRV_PID=""; NGX_PID=""
limpar() {
  [ -n "$SRV_PID" ] && kill "$SRV_PID" 2>/dev/null || true
  [ -n "${AMOSTRA:-}" ] && kill "$AMOSTRA" 2>/dev/null || true
  [ -f "$DIR/nginx.pid" ] && kill "$(cat "$DIR/nginx.pid")" 2>/dev/null || true
  sleep 0.5; rm -rf "$DIR"
}
trap limpar EXIT
trap 'exit 1' INT TERM
mkdir -p -m 755 "$DIR/selecionados" "$DIR/www" "$DIR/nginx-tmp"
echo "gerando ${SIZE_MB} MiB..."
head -c $((SIZE_MB * 1024 * 1024)) /dev/urandom > "$DIR/pacote_multimidia_selecionado.zip"
chmod 644 "$DIR/pacote_multimidia_selecionado.zip"
ln "$DIR/pacote_multimidia_selecionado.zip" "$DIR/www/pacote.zip"
cat > "$DIR/nginx.conf" <<CONF
worker_processes 1;
pid $DIR/nginx.pid;
error_log $DIR/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off; sendfile on; tcp_nopush on; keepalive_timeout 30;
  client_body_temp_path $DIR/nginx-tmp; proxy_temp_path $DIR/nginx-tmp; fastcgi_temp_path $DIR/nginx-tmp;
  uwsgi_temp_path $DIR/nginx-tmp; scgi_temp_path $DIR/nginx-tmp;
  server { listen 127.0.0.1:$PORTA_NGINX; root $DIR/www; default_type application/octet-stream; }
}
CONF
"$NGINX" -c "$DIR/nginx.conf" -p "$DIR"
(cd "$DIR" && LUMIVOX_SONDA_LACO=1 exec "$LUMIVOX" servidor >/dev/null 2>"$DIR/servidor.err") & SRV_PID=$!
for _ in $(seq 100); do curl -sf -o /dev/null http://127.0.0.1:8000/ping/ && break; sleep 0.1; done
curl -s http://127.0.0.1:8000/update/status > "$DIR/www/status.json"; chmod 644 "$DIR/www/status.json"
curl -sf -o /dev/null "http://127.0.0.1:$PORTA_NGINX/status.json" || { echo "nginx não serve os arquivos"; exit 1; }

URL_N=http://127.0.0.1:$PORTA_NGINX; URL_S=http://127.0.0.1:8000
mediana() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
razao() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }

um_download() { for _ in $(seq "$RUNS"); do curl -s -o /dev/null -w '%{speed_download}\n' "$1"; done | mediana; }
oito_downloads() { # aggregate MB/s of 8 parallel downloads
  for _ in $(seq "$RUNS"); do
    local t0; t0=$(date +%s.%N)
    for _ in 1 2 3 4 5 6 7 8; do curl -s -o /dev/null "$1" & done; wait
    awk -v t0="$t0" -v t1="$(date +%s.%N)" -v mb="$SIZE_MB" 'BEGIN {print 8*mb*1.048576/(t1-t0)}'
  done | mediana; }
wrk_rps_p99() { # prints "rps p99_ms"; $3: wrk threads (default 2, wrk's own default)
  wrk -t"${3:-2}" -c16 -d"$2" --latency "$1" | awk '/Requests\/sec/ {r=$2} / 99%/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; p=v} END {print r, p}'; }

fase() { echo "== $(date +%H:%M:%S) $*"; }
fase "um download de ${SIZE_MB} MiB (MB/s, mediana de $RUNS)"
N1=$(um_download "$URL_N/pacote.zip"); S1=$(um_download "$URL_S/test/")
printf 'nginx %.0f  servidor %.0f  razão %s\n' "$(razao "$N1" 1e6)" "$(razao "$S1" 1e6)" "$(razao "$S1" "$N1")"

fase "8 downloads simultâneos (MB/s somados)"
N8=$(oito_downloads "$URL_N/pacote.zip")
RSS_MAX=0
( while kill -0 "$SRV_PID" 2>/dev/null; do awk '/VmRSS/ {print $2}' /proc/$SRV_PID/status; sleep 0.5; done ) > "$DIR/rss.txt" & AMOSTRA=$!
S8=$(oito_downloads "$URL_S/test/")
kill $AMOSTRA 2>/dev/null || true
RSS_MAX=$(sort -n "$DIR/rss.txt" | tail -1)
printf 'nginx %.0f  servidor %.0f  razão %s;  memória máxima do servidor %d MB\n' "$N8" "$S8" "$(razao "$S8" "$N8")" $((RSS_MAX / 1024))

fase "status (wrk, 16 conexões, 10 s)"
read -r NR NP <<<"$(wrk_rps_p99 "$URL_N/status.json" 10s)"
read -r SR SP <<<"$(wrk_rps_p99 "$URL_S/update/status" 10s)"
echo "nginx $NR req/s p99 ${NP} ms;  servidor $SR req/s p99 ${SP} ms;  razão req/s $(razao "$SR" "$NR"), razão p99 $(razao "$SP" "$NP")"
# With 2 wrk threads the client and the server share the 2 cores; with 1 the server has a core.
fase "status (wrk 1 thread, 16 conexões, 10 s)"
read -r NR NP <<<"$(wrk_rps_p99 "$URL_N/status.json" 10s 1)"
read -r SR SP <<<"$(wrk_rps_p99 "$URL_S/update/status" 10s 1)"
echo "nginx $NR req/s p99 ${NP} ms;  servidor $SR req/s p99 ${SP} ms;  razão req/s $(razao "$SR" "$NR"), razão p99 $(razao "$SP" "$NP")"

# Each poll updates the terminal register (in memory; written once a second). nginx ignores
# the headers: the same requests cost it the same. "sem cabeçalhos" skips the register.
fase "status de 200 terminais distintos (wrk 1 thread, 16 conexões, 10 s)"
SCRIPT_TERMINAIS="$RAIZ/bench/servidor/terminais.lua"
wrk_terminais() { wrk -t1 -c16 -d"$2" --latency -s "$SCRIPT_TERMINAIS" "$1" | awk '/Requests\/sec/ {r=$2} / 99%/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; p=v} END {print r, p}'; }
read -r NR NP <<<"$(wrk_terminais "$URL_N/status.json" 10s)"
read -r SR SP <<<"$(wrk_terminais "$URL_S/update/status" 10s)"
read -r ZR ZP <<<"$(wrk_rps_p99 "$URL_S/update/status" 10s 1)"
echo "nginx $NR req/s p99 ${NP} ms;  servidor $SR req/s p99 ${SP} ms (sem cabeçalhos $ZR req/s p99 ${ZP} ms);  razão req/s $(razao "$SR" "$NR"), razão p99 $(razao "$SP" "$NP")"
TERMINAIS=$(sqlite3 "$DIR/database/dbLumivox.db" 'select count(*) from terminal' 2>/dev/null || echo "?")
echo "terminais gravados: $TERMINAIS"

fase "p99 do status durante 8 downloads"
durante_downloads() { # p99 of status requests while 8 downloads run (in a subshell: wait only for its own)
  ( for _ in 1 2 3 4 5 6 7 8; do curl -s -o /dev/null "$1" & done
    wrk_rps_p99 "$2" 5s | awk '{print $2}'; wait ); }
NPD=$(durante_downloads "$URL_N/pacote.zip" "$URL_N/status.json")
SPD=$(durante_downloads "$URL_S/test/" "$URL_S/update/status")
echo "nginx p99 ${NPD} ms;  servidor p99 ${SPD} ms;  razão $(razao "$SPD" "$NPD")"

fase "votos (wrk, 20 conexões, 5 s; cada voto gravado antes da resposta)"
ANTES=$(sqlite3 "$DIR/database/dbLumivox.db" 'select count(*) from satisfacaoEvento' 2>/dev/null || echo 0)
VR=$(wrk -t2 -c20 -d5s "$URL_S/satisfacao/7891234/5" | awk '/Requests\/sec/ {print $2}')
DEPOIS=$(sqlite3 "$DIR/database/dbLumivox.db" 'select count(*) from satisfacaoEvento' 2>/dev/null || echo "?")
echo "servidor $VR votos/s; linhas gravadas: $((DEPOIS - ANTES))"

fase "laço de eventos do servidor durante todo o teste"
kill -INT "$SRV_PID"; wait "$SRV_PID" || true; SRV_PID=""
grep "Atraso" "$DIR/servidor.err" || echo "sonda sem resultado"
