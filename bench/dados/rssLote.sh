#!/bin/bash
# Server memory under image-bundle requests (on demand, not CI): CLIENTES parallel clients each
# POST /update/imagensLista naming one 25 KB picture NOMES times (a body under 1 MiB) and then
# never read the answer. Prints the server's peak RSS (VmRSS sampled every 0.2 s) before,
# during and after, the answer size one reading client gets, and the disk the bundles took.
# Usage: bench/dados/rssLote.sh [LUMIVOX]   (env: CLIENTES=4 NOMES=19774 SEGUNDOS=20)
# Needs: python3, curl (ImageMagick's convert for a real JPEG). Port 8000 must be free.
set -euo pipefail
AQUI=$(cd "$(dirname "$0")" && pwd)
LUMIVOX=$(realpath "${1:-$AQUI/../../build-rel/Lumivox}")
CLIENTES=${CLIENTES:-4}
NOMES=${NOMES:-19774}
SEGUNDOS=${SEGUNDOS:-20}
T=$(mktemp -d /tmp/lumivox-rsslote-XXXXXX)
SRV=""
fim() {
  [ -n "$SRV" ] && kill "$SRV" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$T"
}
trap fim EXIT
trap 'exit 1' INT TERM
export HOME="$T/home" LOCALAPPDATA="$T/home/lad"
mkdir -p "$T/prog" "$T/dados" "$HOME"
cd "$T/prog"
"$LUMIVOX" pasta-dados "$T/dados" >/dev/null
# A 533x400 picture whose resized copy (the one served) is about 28 KB; random bytes when ImageMagick is missing.
convert -size 533x400 gradient:red-blue -quality 72 "$T/dados/images/f.jpg" 2>/dev/null ||
  head -c 25600 /dev/urandom > "$T/dados/images/f.jpg"
"$LUMIVOX" atualizar >/dev/null 2>&1 || true # the server starts only with packages
echo "imagem: $(stat -c %s "$T/dados/images/f.jpg") bytes; cópia reduzida servida: $(stat -c %s "$(find "$HOME" -path "*images_ajustadas*" -name f.jpg | head -1)" 2>/dev/null) bytes"
python3 - "$NOMES" > "$T/corpo.json" <<'PY'
import json, sys
print(json.dumps({"listaImagens": [{"nomeImage": "f.jpg", "hashImage": "h"}] * int(sys.argv[1])},
                 separators=(',', ':')), end='')
PY
echo "corpo: $(stat -c %s "$T/corpo.json") bytes, $NOMES nomes, $CLIENTES clientes que não leem"
("$LUMIVOX" servidor >/dev/null 2>"$T/servidor.err") & SRV=$!
for _ in $(seq 100); do curl -sf -o /dev/null http://127.0.0.1:8000/ping/ && break; sleep 0.1; done
rss() { awk '/VmRSS/ {print $2}' "/proc/$SRV/status"; }
echo "RSS em repouso: $(( $(rss) / 1024 )) MB"

( while kill -0 "$SRV" 2>/dev/null; do rss; sleep 0.2; done ) > "$T/rss.txt" & AMOSTRA=$!
python3 - "$CLIENTES" "$SEGUNDOS" "$T/corpo.json" <<'PY' &
import socket, sys, time
n, segundos, corpo = int(sys.argv[1]), float(sys.argv[2]), open(sys.argv[3], 'rb').read()
pedido = (b'POST /update/imagensLista HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n'
          b'Content-Length: %d\r\n\r\n' % len(corpo)) + corpo
conexoes = []
for _ in range(n):
    s = socket.create_connection(('127.0.0.1', 8000))
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.sendall(pedido)
    conexoes.append(s)
time.sleep(segundos)  # never read
for s in conexoes:
    s.close()
PY
CLI=$!
sleep $((SEGUNDOS / 2))
ABERTOS=$(find -L /proc/$SRV/fd -maxdepth 1 -type f -size +1M 2>/dev/null | xargs -r stat -L -c %s | awk '{s+=$1} END {print s+0}')
wait "$CLI"
sleep 1
kill "$AMOSTRA" 2>/dev/null || true
echo "pico de RSS com os clientes: $(( $(sort -n "$T/rss.txt" | tail -1) / 1024 )) MB"
echo "disco dos lotes abertos no meio do teste: $(( ABERTOS / 1024 / 1024 )) MB"
TAM=$(curl -s -o /dev/null -w '%{size_download} %{http_code}' -H 'Content-Type: application/json' \
  --data-binary @"$T/corpo.json" http://127.0.0.1:8000/update/imagensLista)
echo "um cliente que lê: $TAM (bytes, status)"
echo "RSS depois: $(( $(rss) / 1024 )) MB"
echo "temporários com nome em selecionados/tmp: $(find selecionados/tmp -type f 2>/dev/null | wc -l)"
