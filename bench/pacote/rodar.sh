#!/bin/sh
# Times our command-line runs against the reference tools on the same data, in the same run,
# and prints medians and ratios. Usage: rodar.sh [LUMIVOX] (env: RUNS=3, N_SEM_MUDANCA=2000,
# plus gerar_dados.sh's)
# Needs: ImageMagick convert, zip, unzip, md5sum, a C compiler and libjpeg headers.
set -eu
AQUI=$(cd "$(dirname "$0")" && pwd)
LUMIVOX=${1:-$AQUI/../../build/Lumivox}
RUNS=${RUNS:-3}
W=$(mktemp -d /tmp/lumivox-bench-XXXXXX)
trap 'rm -rf "$W"' EXIT
cd "$W"
export LOCALAPPDATA="$W/lad"
AJ="$LOCALAPPDATA/Norvel/Lumivox/images_ajustadas/images"
cc -O2 -o decodificar "$AQUI/decodificar.c" -ljpeg
cc -O2 -shared -fPIC -o semFsync.so "$AQUI/semFsync.c"
"$AQUI/gerar_dados.sh" "$W/dados" >/dev/null
"$LUMIVOX" pasta-dados "$W/dados" >/dev/null

agora() { date +%s.%N; }
mediana() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
tempo() { i=$(agora); "$@" >/dev/null 2>&1; f=$(agora); echo "$f - $i" | bc -l; }
hora() { date -d "$(echo "$1" | cut -d'|' -f1 | tr T ' ')" +%s.%N; }
# Seconds from the first line of ./app.log (the run's start) to the first line holding $1.
ate_log() { echo "$(hora "$(grep -m1 "$1" app.log)") - $(hora "$(head -1 app.log)")" | bc -l; }
# Seconds from the first line holding $1 to the last line holding $2.
entre_logs() { echo "$(hora "$(grep "$2" app.log | tail -1)") - $(hora "$(grep -m1 "$1" app.log)")" | bc -l; }

: > piso; : > magick; : > nosso_img; : > nosso_total; : > nosso_pac; : > zipref; : > nada; : > md5ref; : > rss
: > pac_sem_fsync; : > pac_com_fsync; : > total_com; : > total_sem
ls dados/images/*.jpg > jpgs
METADE=$(( ($(wc -l < jpgs) + 1) / 2 ))
for r in $(seq "$RUNS"); do
  tempo sh -c "xargs -P2 -n $METADE ./decodificar < jpgs" >> piso
  rm -rf mg && mkdir mg
  tempo sh -c 'ls dados/images/* | xargs -P2 -I{} sh -c "b=\$(basename {}); case \$b in *.jpg) convert {} -auto-orient -sample x400 -quality 50 mg/t_\$b && convert mg/t_\$b -quality 100 mg/\$b;; *) convert {} -auto-orient -sample x400 mg/\$b;; esac"' >> magick
  rm -rf "$LOCALAPPDATA" dados/csv/listaImagens.csv
  /usr/bin/time -f %M -o rss_run "$LUMIVOX" atualizar >/dev/null 2>&1
  cat rss_run >> rss
  ate_log "Tempo para ajustar as imagens" >> nosso_img
  entre_logs "Gerando pacote" "atualizado com sucesso" >> nosso_pac
  rm -f ref.zip
  tempo sh -c "cd dados && zip -r -q ../ref.zip csv images propaganda" >> zipref
  "$LUMIVOX" atualizar >/dev/null 2>&1
  ate_log "Tempo para ajustar as imagens" >> nada
  tempo sh -c "find dados/images '$AJ' -type f | xargs -P2 -n 50 md5sum" >> md5ref
  # The flushes' cost: the same unchanged run (every package rewritten) with the fsync calls
  # made no-ops by the shim, then as it is; whole run and package phase.
  tempo env LD_PRELOAD="$W/semFsync.so" "$LUMIVOX" atualizar >> total_sem
  entre_logs "Gerando pacote" "atualizado com sucesso" >> pac_sem_fsync
  tempo "$LUMIVOX" atualizar >> total_com
  entre_logs "Gerando pacote" "atualizado com sucesso" >> pac_com_fsync
done
for z in pacote_multimidia_selecionado.zip selecionados/*.zip; do unzip -tq "$z" >/dev/null || echo "FALHA unzip -t $z"; done

# Unchanged run on a shop-sized picture count: the set grows to N_SEM_MUDANCA pictures (copies of
# a 1920x1080 photo under new names), one run resizes the new ones, then runs with nothing changed.
N_SEM_MUDANCA=${N_SEM_MUDANCA:-2000}
N_IMAGENS=$(ls dados/images | wc -l)
origem=$(ls dados/images/foto1.jpg)
n=$(ls dados/images | wc -l); i=0
while [ "$n" -lt "$N_SEM_MUDANCA" ]; do cp "$origem" "dados/images/extra$i.jpg"; n=$((n + 1)); i=$((i + 1)); done
"$LUMIVOX" atualizar >/dev/null 2>&1
: > nada2k; : > md5ref2k
for r in $(seq "$RUNS"); do
  "$LUMIVOX" atualizar >/dev/null 2>&1
  ate_log "Tempo para ajustar as imagens" >> nada2k
  tempo sh -c "find dados/images '$AJ' -type f | xargs -P2 -n 50 md5sum" >> md5ref2k
done

P=$(mediana < piso); M=$(mediana < magick); I=$(mediana < nosso_img)
K=$(mediana < nosso_pac); Z=$(mediana < zipref); N=$(mediana < nada); H=$(mediana < md5ref)
echo "imagens ($N_IMAGENS arquivos), mediana de $RUNS:"
printf '  decodificacao pura dos JPEG (libjpeg-turbo, 2 proc.) %8.2f s\n' "$P"
printf '  nossa etapa de imagens        %8.2f s  (%.2fx o piso)\n' "$I" "$(echo "$I / $P" | bc -l)"
printf '  ImageMagick (2 proc.)         %8.2f s  (nos %.1fx mais rapidos)\n' "$M" "$(echo "$M / $I" | bc -l)"
printf 'pacotes: nossos 4 pacotes      %8.2f s; zip -r %8.2f s  (nos %.1fx mais rapidos)\n' "$K" "$Z" "$(echo "$Z / $K" | bc -l)"
printf 'sem mudancas, etapa de imagens %8.2f s; md5sum (2 proc.) %8.2f s  (%.2fx)\n' "$N" "$H" "$(echo "$N / $H" | bc -l)"
N2=$(mediana < nada2k); H2=$(mediana < md5ref2k)
printf 'sem mudancas, %s imagens: etapa %8.2f s; md5sum (2 proc.) %8.2f s  (%.2fx)\n' "$(ls dados/images | wc -l)" "$N2" "$H2" "$(echo "$N2 / $H2" | bc -l)"
printf 'pico de memoria da 1a execucao: %s MB\n' "$(( $(mediana < rss) / 1024 ))"
KS=$(mediana < pac_sem_fsync); KC=$(mediana < pac_com_fsync); TC=$(mediana < total_com); TS=$(mediana < total_sem)
printf 'fsync: 4 pacotes com %8.2f s, sem %8.2f s (%.2fx); execucao sem mudancas com %8.2f s, sem %8.2f s (%.2fx)\n' \
  "$KC" "$KS" "$(echo "$KC / $KS" | bc -l)" "$TC" "$TS" "$(echo "$TC / $TS" | bc -l)"
