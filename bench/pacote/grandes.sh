#!/bin/sh
# Update run over large phone photos: peak memory and time of `Lumivox atualizar` against the
# bare libjpeg decode of the same files, in the same run; medians of RUNS runs.
# Usage: grandes.sh [LUMIVOX]   (env: RUNS=3 N=10 W=12000 H=9000)
# On a busy machine compare the CPU times too: wall-clock ratios then follow the load.
# Every fifth photo carries EXIF orientation 6 (portrait), as phones write it.
# Needs: a C compiler and libjpeg headers, GNU time, bc.
set -eu
AQUI=$(cd "$(dirname "$0")" && pwd)
LUMIVOX=${1:-$AQUI/../../build/Lumivox}
RUNS=${RUNS:-3}
N=${N:-10}
W=${W:-12000}
H=${H:-9000}
T=$(mktemp -d /tmp/lumivox-grandes-XXXXXX)
trap 'rm -rf "$T"' EXIT
cd "$T"
export LOCALAPPDATA="$T/lad"
cc -O2 -o decodificar "$AQUI/decodificar.c" -ljpeg
cc -O2 -o gerar_grande "$AQUI/gerar_grande.c" -ljpeg
mkdir -p dados
"$LUMIVOX" pasta-dados "$T/dados" >/dev/null
i=0
while [ "$i" -lt "$N" ]; do
  if [ $((i % 5)) -eq 0 ]; then o=6; else o=0; fi
  ./gerar_grande "dados/images/foto$i.jpg" "$W" "$H" "$((i + 1))" "$o"
  i=$((i + 1))
done
printf '1;Produto;10\n' > dados/csv/produto.csv

agora() { date +%s.%N; }
mediana() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
tempo() { i=$(agora); "$@" >/dev/null 2>&1; f=$(agora); echo "$f - $i" | bc -l; }
hora() { date -d "$(echo "$1" | cut -d'|' -f1 | tr T ' ')" +%s.%N; }
# Seconds from the first line of ./app.log (the run's start) to the first line holding $1.
ate_log() { echo "$(hora "$(grep -m1 "$1" app.log)") - $(hora "$(head -1 app.log)")" | bc -l; }

: > piso1; : > pisoL; : > piso2; : > total; : > etapa; : > rss; : > cpuPiso; : > cpuPisoL; : > cpuNosso
ls dados/images/*.jpg > jpgs
METADE=$(( ($(wc -l < jpgs) + 1) / 2 ))
for r in $(seq "$RUNS"); do
  tempo sh -c "xargs ./decodificar < jpgs" >> piso1
  tempo sh -c "xargs ./decodificar -l < jpgs" >> pisoL
  /usr/bin/time -f '%U %S' -o medida sh -c "xargs ./decodificar < jpgs"
  awk '{print $1 + $2}' medida >> cpuPiso
  /usr/bin/time -f '%U %S' -o medida sh -c "xargs ./decodificar -l < jpgs"
  awk '{print $1 + $2}' medida >> cpuPisoL
  tempo sh -c "xargs -P2 -n $METADE ./decodificar < jpgs" >> piso2
  rm -rf "$LOCALAPPDATA" dados/csv/listaImagens.csv
  /usr/bin/time -f '%e %M %U %S' -o medida "$LUMIVOX" atualizar >/dev/null 2>erro || { cat erro; exit 1; }
  cut -d' ' -f1 medida >> total
  cut -d' ' -f2 medida >> rss
  awk '{print $3 + $4}' medida >> cpuNosso
  ate_log "Tempo para ajustar as imagens" >> etapa
done
ls "$LOCALAPPDATA"/*/*/images_ajustadas/images | wc -l | grep -qx "$N" || echo "FALHA: faltam copias"

P1=$(mediana < piso1); PL=$(mediana < pisoL); P2=$(mediana < piso2); E=$(mediana < etapa); TT=$(mediana < total)
echo "$N JPEGs de ${W}x${H} ($(du -sm dados/images | cut -f1) MB), mediana de $RUNS:"
printf '  decodificacao pura (libjpeg-turbo), 1 processo   %7.2f s\n' "$P1"
printf '  decodificacao pura, 1 processo, uma linha        %7.2f s\n' "$PL"
printf '  decodificacao pura (libjpeg-turbo), 2 processos  %7.2f s\n' "$P2"
printf '  nossa etapa de imagens (1 worker: ate 10 arquivos = 1 lote)  %7.2f s\n' "$E"
printf '    %.2fx o piso de 1 processo, %.2fx o de uma linha, %.2fx o de 2 processos\n' \
  "$(echo "$E / $P1" | bc -l)" "$(echo "$E / $PL" | bc -l)" "$(echo "$E / $P2" | bc -l)"
printf '  atualizar inteiro (hash, ajuste, lista, 4 pacotes)       %7.2f s\n' "$TT"
CP=$(mediana < cpuPiso); CL=$(mediana < cpuPisoL); CN=$(mediana < cpuNosso)
printf '  tempo de CPU (usuario + sistema): piso %.2f s, piso de uma linha %.2f s; atualizar inteiro %.2f s\n' \
  "$CP" "$CL" "$CN"
printf '    (%.2fx o piso, %.2fx o de uma linha)\n' "$(echo "$CN / $CP" | bc -l)" "$(echo "$CN / $CL" | bc -l)"
printf '  pico de memoria do atualizar: %s MB\n' "$(( $(mediana < rss) / 1024 ))"
