#!/bin/sh
# Times the campaign files' reading, checking and clean-up on 2,500 to 100,000 campaigns: the real
# `Lumivox campanhas` (list with the media checks) and `Lumivox atualizar --excluir-nao-utilizados`
# (strict read, clean-up, update run), against awk joining the same two files by name (one pass
# over each, the floor) in the same run. Prints medians and each size's ratio to the previous one:
# a linear reading grows with the count (4x campaigns, about 4x time), a quadratic one with its
# square. Usage: rodar.sh [LUMIVOX] (env: RUNS=3, NS="2500 10000 20000 100000").
# Needs: hyperfine.
set -eu
AQUI=$(cd "$(dirname "$0")" && pwd)
LUMIVOX=${1:-$AQUI/../../build-rel/Lumivox}
RUNS=${RUNS:-3}
NS=${NS:-2500 10000 20000 100000}
W=$(mktemp -d /tmp/lumivox-bench-campanhas-XXXXXX)
trap 'rm -rf "$W"' EXIT
trap 'exit 130' INT TERM
cd "$W"
export LOCALAPPDATA="$W/lad" HOME="$W"
mkdir -p dados
"$LUMIVOX" pasta-dados "$W/dados" >/dev/null
# 1,000 media files in use, one more that no campaign names.
i=0
while [ "$i" -lt 1000 ]; do printf 'v' > "dados/propaganda/m$(printf %04d "$i").mp4"; i=$((i + 1)); done

mediana() { jq -r '.results[0].median' "$1"; }
printf '%8s %12s %12s %10s %14s\n' campanhas campanhas/s atualizar/s awk/s "razão (camp.)"
anterior=""
for n in $NS; do
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "campanha%06d;m%04d.mp4;m%04d.mp4\n", i, i % 1000, (i + 7) % 1000 }' \
    > dados/csv/CampanhaArquivos.csv
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "campanha%06d;01/01/2024-31/12/2030;08:00-18:00;seg,ter,sab;loja%d\n", i, i % 50 }' \
    > dados/csv/CampanhaAgendamento.csv
  printf 'x' > dados/propaganda/sobra.mp4
  # exit 2 (a missing media file) is no failure here
  hyperfine -N -i --runs "$RUNS" --export-json c.json "$LUMIVOX campanhas" >/dev/null 2>&1
  hyperfine -N -i --runs "$RUNS" --prepare "sh -c 'printf x > dados/propaganda/sobra.mp4'" \
    --export-json a.json "$LUMIVOX atualizar --excluir-nao-utilizados" >/dev/null 2>&1
  hyperfine -N --runs "$RUNS" --export-json k.json \
    "awk -F; 'NR == FNR { m[\$1] = \$0; next } (\$1 in m) { c++ } END { print c }' dados/csv/CampanhaArquivos.csv dados/csv/CampanhaAgendamento.csv" \
    >/dev/null 2>&1
  C=$(mediana c.json); A=$(mediana a.json); K=$(mediana k.json)
  razao="-"
  [ -n "$anterior" ] && razao=$(echo "$C / $anterior" | bc -l | xargs printf '%.2f')
  printf '%8s %12.3f %12.3f %10.3f %14s\n' "$n" "$C" "$A" "$K" "$razao"
  anterior=$C
done
echo "(medianas de $RUNS execuções; a máquina pode estar compartilhada: compare as razões)"
