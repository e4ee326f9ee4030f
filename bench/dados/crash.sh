#!/bin/bash
# Crash test of the data operations (on demand, not CI): `kill -9` of `Lumivox atualizar` and
# `Lumivox importar` at VEZES random moments each, with the data folder on the program
# folder's file system and, when this runs as root, on a tmpfs of its own. After every kill
# the next data operation (`atualizar`) runs, then:
#   - the data folder is the old or the new data, complete (file names and contents);
#   - every package passes `unzip -t`;
#   - nothing named *.anterior*, *.importando, *.importada, *.tmp<hex>, tempImport or *.part
#     is left anywhere in the test folders;
#   - the database passes PRAGMA integrity_check.
# Usage: bench/dados/crash.sh [LUMIVOX]   (env: VEZES=20)
# Needs: python3, unzip, sqlite3; mount (root) for the second file system.
set -u
AQUI=$(cd "$(dirname "$0")" && pwd)
LUMIVOX=$(realpath "${1:-$AQUI/../../build-rel/Lumivox}")
VEZES=${VEZES:-20}
T=$(mktemp -d /tmp/lumivox-crash-XXXXXX)
MONTADO=""
desmontar() {
  [ -n "$MONTADO" ] && umount "$MONTADO" 2>/dev/null
  rm -rf "$T"
}
trap desmontar EXIT
trap 'exit 1' INT TERM
FALHAS=0
falha() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

# Pictures, media and product lists: NIMG small PNGs and NMID media files of a few MB.
gerar_dados() { # pasta semente nimg nmid
  python3 - "$@" <<'PY'
import os, random, struct, sys, zlib
pasta, semente, nimg, nmid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
random.seed(semente)
def png(w, h):
    linhas = b''.join(b'\0' + bytes(random.getrandbits(8) for _ in range(w * 3)) for _ in range(h))
    def bloco(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    return b'\x89PNG\r\n\x1a\n' + bloco(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + \
        bloco(b'IDAT', zlib.compress(linhas)) + bloco(b'IEND', b'')
for i in range(nimg):
    open(f'{pasta}/images/p{semente}_{i}.png', 'wb').write(png(120, 90))
for i in range(nmid):
    open(f'{pasta}/propaganda/m{semente}_{i}.mp4', 'wb').write(os.urandom(random.randint(2, 6) << 20))
open(f'{pasta}/csv/produto.csv', 'w').write(''.join(f'{i};Produto {semente}-{i};{i}\n' for i in range(200)))
PY
}

# File names and contents of the data folder, version markers aside (each start renews them).
# The image list's line order follows the workers: compared sorted.
lista() {
  (cd "$1" && find . -type f ! -name .version.txt ! -name listaImagens.csv -print0 | sort -z | xargs -0 md5sum
   [ -f csv/listaImagens.csv ] && echo "listaImagens $(sort csv/listaImagens.csv | md5sum)")
}
retrato() { lista "$1" | md5sum | cut -c1-32; }

restos() {
  find "$@" \( -name '*.anterior*' -o -name '*.importando' -o -name '*.importada' -o -name 'tempImport' \
    -o -name '*.part' -o -regex '.*\.tmp[0-9a-f]+' \) -print 2>/dev/null
}

verificar() { # rotulo
  local r
  r=$(retrato "$DADOS")
  if [ "$r" != "$R_A" ] && [ "$r" != "$R_B" ]; then
    falha "$1: pasta de dados nem antiga nem nova completa"
    lista "$DADOS" > "$T/lista_agora"
    diff "$T/lista_agora" "$T/lista_a" | wc -l | sed 's/^/  linhas diferentes da antiga: /'
    diff "$T/lista_agora" "$T/lista_b" | wc -l | sed 's/^/  linhas diferentes da nova: /'
    diff "$T/lista_agora" "$T/lista_b" | head -6
  fi
  for z in "$PROG"/selecionados/*.zip; do
    unzip -tq "$z" >/dev/null 2>&1 || falha "$1: $z não passa em unzip -t"
  done
  r=$(restos "$PROG" "$(dirname "$DADOS")" "$HOME" "$T/exp")
  [ -z "$r" ] || falha "$1: restos: $r"
  r=$(sqlite3 "$PROG/dbLumivox.db" 'PRAGMA integrity_check' 2>&1)
  [ "$r" = "ok" ] || falha "$1: banco: $r"
}

matar_em() { # segundos comando...
  local atraso=$1; shift
  (cd "$PROG" && exec "$LUMIVOX" "$@" </dev/null >/dev/null 2>&1) &
  local pid=$!
  sleep "$atraso"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

rodada() { # rotulo pasta-pai-dos-dados
  local rotulo=$1
  PROG="$T/$rotulo/prog"; DADOS="$2/dados"
  export HOME="$T/$rotulo/home" LOCALAPPDATA="$T/$rotulo/home/lad"
  mkdir -p "$PROG" "$HOME" "$DADOS" "$T/exp"
  cd "$PROG" || exit 1
  "$LUMIVOX" pasta-dados "$DADOS" >/dev/null
  gerar_dados "$DADOS" 1 60 4
  "$LUMIVOX" atualizar >/dev/null 2>&1 || { falha "$rotulo: atualizar inicial"; return; }
  "$LUMIVOX" exportar "$T/exp" >/dev/null && mv "$T/exp/export.lvz" "$T/exp/a.lvz"
  rm -f "$DADOS"/images/* "$DADOS"/propaganda/*
  gerar_dados "$DADOS" 2 50 3
  "$LUMIVOX" atualizar >/dev/null 2>&1
  "$LUMIVOX" exportar "$T/exp" >/dev/null && mv "$T/exp/export.lvz" "$T/exp/b.lvz"
  # The two states, each as an import followed by an update leaves it.
  "$LUMIVOX" importar "$T/exp/b.lvz" --sim >/dev/null && "$LUMIVOX" atualizar >/dev/null 2>&1
  R_B=$(retrato "$DADOS")
  lista "$DADOS" > "$T/lista_b"
  local t0 t1
  t0=$(date +%s.%N)
  "$LUMIVOX" importar "$T/exp/a.lvz" --sim >/dev/null && "$LUMIVOX" atualizar >/dev/null 2>&1
  t1=$(date +%s.%N)
  R_A=$(retrato "$DADOS")
  lista "$DADOS" > "$T/lista_a"
  [ "$R_A" != "$R_B" ] || { falha "$rotulo: estados iguais"; return; }
  local dur
  dur=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print (b - a)}')
  echo "$rotulo: importar+atualizar leva ${dur}s; $VEZES mortes de cada"

  local i atraso alvo
  for i in $(seq "$VEZES"); do
    atraso=$(awk -v d="$dur" -v s="$RANDOM" 'BEGIN {srand(s); printf "%.3f", rand() * d * 0.8}')
    if [ $((i % 2)) -eq 0 ]; then alvo=a.lvz; else alvo=b.lvz; fi
    matar_em "$atraso" importar "$T/exp/$alvo" --sim
    "$LUMIVOX" atualizar >/dev/null 2>&1 || falha "$rotulo: atualizar após importar morto em ${atraso}s"
    verificar "$rotulo importar #$i (${atraso}s)"
  done
  for i in $(seq "$VEZES"); do
    atraso=$(awk -v d="$dur" -v s="$RANDOM" 'BEGIN {srand(s); printf "%.3f", rand() * d * 0.6}')
    matar_em "$atraso" atualizar
    "$LUMIVOX" atualizar >/dev/null 2>&1 || falha "$rotulo: atualizar após atualizar morto em ${atraso}s"
    verificar "$rotulo atualizar #$i (${atraso}s)"
  done
}

rodada mesmo "$T/mesmo"
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$T/tmpfs"
  if mount -t tmpfs -o size=1g tmpfs "$T/tmpfs"; then
    MONTADO="$T/tmpfs"
    rodada outro "$T/tmpfs"
  else
    echo "tmpfs não montado: só o mesmo sistema de arquivos"
  fi
else
  echo "sem root: só o mesmo sistema de arquivos"
fi
echo "falhas: $FALHAS"
[ "$FALHAS" -eq 0 ]
