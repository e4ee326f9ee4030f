#!/bin/bash
# Service under connection pressure: the device server and nginx under the same attacks, in
# the same run, on loopback. On demand only (not CI).
# Usage: LUMIVOX=build-rel/Lumivox bench/servidor/ataques.sh [PROBES (default 300)]
#   Extra servers to measure in the same run (an older build, say): LUMIVOX_OUTROS="nome=/caminho/Lumivox ..."
#   Only some attacks: CENARIOS="baixar-lento corpo-lento" (default: all seven)
# For each attack (300 slowloris clients; 10,000 idle connections; 256 idle connections
# reopened as fast as they are closed; 4 clients pipelining without reading; 260 slow
# downloaders of a 200 MB package from one other address, then spread over ten; 16 clients
# trickling a request body
# a byte at a time behind a 53 KB head) it sends PROBES status requests, one every 100 ms on a
# new connection (from 127.0.0.1, the attackers of the download attacks from other loopback
# addresses: one host, then ten), and prints the share answered, the share answered within 100 ms, p50 and
# p99 (a probe without a complete answer within 2 s counts as 2000 ms), and the server's
# largest resident memory during the probes.
# Installs nginx-light from Debian when missing; nginx runs on its own port with its own
# config and pid file and is stopped by that PID; each Lumivox server by its own PID.
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
LUMIVOX=$(realpath "${LUMIVOX:-$RAIZ/build-rel/Lumivox}")
N=${1:-300}
CENARIOS=${CENARIOS:-lento ocioso reabrir pipeline baixar-lento baixar-lento-10 corpo-lento}
PORTA_NGINX=18089
ATAQUES="$RAIZ/bench/servidor/ataques.py"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || apt-get install -y -q nginx-light >/dev/null
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
ulimit -n 20000

DIR=$(mktemp -d /tmp/bench-ataques.XXXXXX)
chmod 755 "$DIR"
SRV_PID=""; ATQ_PID=""; AMOSTRA=""
limpar() {
  for p in $ATQ_PID $AMOSTRA $SRV_PID; do kill "$p" 2>/dev/null || true; done
  [ -f "$DIR/nginx.pid" ] && kill "$(cat "$DIR/nginx.pid")" 2>/dev/null || true
  sleep 0.5; rm -rf "$DIR"
}
trap limpar EXIT
trap 'exit 1' INT TERM

mkdir -p -m 755 "$DIR/www" "$DIR/nginx-tmp"
cat > "$DIR/nginx.conf" <<CONF
worker_processes 1;
pid $DIR/nginx.pid;
error_log $DIR/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off; keepalive_timeout 30; sendfile on;
  # The trickled-body attack sends a 53 KB head: let nginx take it, as ours does (64 KB).
  large_client_header_buffers 8 16k; client_max_body_size 2m;
  client_body_temp_path $DIR/nginx-tmp; proxy_temp_path $DIR/nginx-tmp; fastcgi_temp_path $DIR/nginx-tmp;
  uwsgi_temp_path $DIR/nginx-tmp; scgi_temp_path $DIR/nginx-tmp;
  server { listen 127.0.0.1:$PORTA_NGINX; root $DIR/www; default_type application/json; }
}
CONF
"$NGINX" -c "$DIR/nginx.conf" -p "$DIR"
sleep 0.3
NGX_WORKER=$(pgrep -P "$(cat "$DIR/nginx.pid")" | head -1)

# The 200 MB advertising package of the slow-downloader attack, sparse (cheap to make and
# read), served by both servers.
truncate -s 200M "$DIR/propaganda.zip"
chmod 644 "$DIR/propaganda.zip"
ln "$DIR/propaganda.zip" "$DIR/www/propagandas.zip"

# Starts one Lumivox server in its own folder (a package must exist for it to start).
iniciar_lumivox() { # $1 executable, $2 folder
  mkdir -p -m 755 "$2/selecionados"
  head -c 1048576 /dev/urandom > "$2/pacote_multimidia_selecionado.zip"
  ln -f "$DIR/propaganda.zip" "$2/selecionados/pacote_multimidia_propaganda.zip"
  local exe; exe=$(realpath "$1")
  (cd "$2" && exec "$exe" servidor >/dev/null 2>"$2/servidor.err") & SRV_PID=$!
  for _ in $(seq 300); do
    kill -0 "$SRV_PID" 2>/dev/null || { echo "o servidor terminou:"; cat "$2/servidor.err"; exit 1; }
    curl -sf -o /dev/null http://127.0.0.1:8000/ping/ && return 0
    sleep 0.1
  done
  echo "o servidor não respondeu:"; cat "$2/servidor.err"; exit 1
}
parar_lumivox() { kill "$SRV_PID" 2>/dev/null || true; wait "$SRV_PID" 2>/dev/null || true; SRV_PID=""; }

resumo() { # $1 probe JSON, $2 RSS samples (kB)
  python3 - "$1" "$2" <<'PY'
import json, sys
lat = json.load(open(sys.argv[1]))
rss = [int(l) for l in open(sys.argv[2]) if l.strip()]
n = len(lat)
ok = [x for x in lat if x is not None]
rapidas = [x for x in ok if x <= 100.0]
todas = sorted(x if x is not None else 2000.0 for x in lat)
def pct(p):
    return todas[min(n - 1, int(round(p / 100.0 * n + 0.5)) - 1)]
print("%d/%d respondidas (%.1f %%), %.1f %% em 100 ms, p50 %.1f ms, p99 %.1f ms, RSS máx %d MB"
      % (len(ok), n, 100.0 * len(ok) / n, 100.0 * len(rapidas) / n, pct(50), pct(99), max(rss or [0]) // 1024))
PY
}

medir() { # $1 label, $2 port, $3 path, $4 attack, $5 PID whose memory is sampled, $6 path the attack asks for
  local cenario=$4 origens=1
  [ "$cenario" = baixar-lento-10 ] && cenario=baixar-lento origens=10
  python3 "$ATAQUES" atacar --porta "$2" --caminho "$3" --alvo "${6:-$3}" --cenario "$cenario" --origens "$origens" \
    --segundos $((N / 10 + 60)) > "$DIR/ataque.out" &
  ATQ_PID=$!
  for _ in $(seq 400); do grep -q pronto "$DIR/ataque.out" 2>/dev/null && break; sleep 0.1; done
  : > "$DIR/rss.txt"
  ( while kill -0 "$5" 2>/dev/null; do awk '/VmRSS/ {print $2}' "/proc/$5/status" >> "$DIR/rss.txt"; sleep 0.2; done ) & AMOSTRA=$!
  python3 "$ATAQUES" sondar --porta "$2" --caminho "$3" --n "$N" --intervalo 0.1 > "$DIR/sonda.json"
  kill "$AMOSTRA" 2>/dev/null || true; wait "$AMOSTRA" 2>/dev/null || true; AMOSTRA=""
  kill "$ATQ_PID" 2>/dev/null || true; wait "$ATQ_PID" 2>/dev/null || true; ATQ_PID=""
  printf '  %-10s %s\n' "$1" "$(resumo "$DIR/sonda.json" "$DIR/rss.txt")"
  sleep 3 # the attack's connections drain before the next measurement
}

SERVIDORES=("servidor=$LUMIVOX")
for outro in ${LUMIVOX_OUTROS:-}; do SERVIDORES+=("$outro"); done

for ataque in $CENARIOS; do
  ALVO_NGINX=""; ALVO_LUMIVOX=""
  case $ataque in
    lento) echo "== $(date +%H:%M:%S) 300 clientes lentos (1 byte/s, reabertos quando fechados)" ;;
    ocioso) echo "== $(date +%H:%M:%S) 10.000 conexões ociosas" ;;
    reabrir) echo "== $(date +%H:%M:%S) 256 conexões ociosas reabertas assim que fechadas" ;;
    pipeline) echo "== $(date +%H:%M:%S) 4 clientes em pipeline que nunca leem as respostas" ;;
    baixar-lento|baixar-lento-10)
      [ "$ataque" = baixar-lento ] && DE="de um endereço" || DE="de 10 endereços"
      echo "== $(date +%H:%M:%S) 260 downloads de 200 MB $DE, 512 bytes lidos a cada 5 s (janela de 2 KB)"
      ALVO_NGINX=/propagandas.zip; ALVO_LUMIVOX=/update/propagandas ;;
    corpo-lento)
      echo "== $(date +%H:%M:%S) 16 clientes: cabeçalho de 53 KB, corpo de um byte por vez (~1000 bytes/s cada)"
      # nginx answers a POST to a static file with 405 and reads the body to drop it.
      ALVO_NGINX=/corpo; ALVO_LUMIVOX=/update/imagensLista ;;
    *) echo "cenário desconhecido: $ataque"; exit 1 ;;
  esac
  echo '{"versaoMultimidaGeral":"1","versaoPropaganda":"","versaoImagem":"","versaoProduto":""}' > "$DIR/www/status.json"
  chmod 644 "$DIR/www/status.json"
  medir nginx "$PORTA_NGINX" /status.json "$ataque" "$NGX_WORKER" "$ALVO_NGINX"
  for s in "${SERVIDORES[@]}"; do
    iniciar_lumivox "${s#*=}" "$DIR/${s%%=*}"
    medir "${s%%=*}" 8000 /update/status "$ataque" "$SRV_PID" "$ALVO_LUMIVOX"
    parar_lumivox
  done
done
