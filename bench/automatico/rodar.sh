#!/bin/sh
# The automatic update at supermarket scale, against the reference tools in the same run:
# N pictures (640x480 JPEGs named by 13-digit codes) plus the sample's CSV and media.
#  - a run with nothing changed (atualizar --so-alterados): its image stage against md5sum of the
#    originals and the resized copies;
#  - one picture replaced: the whole run against cp of the packages that had to change (and cp
#    followed by sync, as the packages are flushed before they replace the old ones), and
#    which package versions moved (only those holding pictures may);
#  - Lumivox servidor with the automatic update on: a picture copied into images/ until the new
#    image version on /update/status (settle time ESPERA_MS), and its memory at rest.
# Usage: rodar.sh [LUMIVOX] (env: N=20000, RUNS=5, ESPERA_MS=5000). Medians are printed.
# Needs: ImageMagick convert, python3, md5sum, curl, bc.
set -eu
AQUI=$(cd "$(dirname "$0")" && pwd)
LUMIVOX=${1:-$AQUI/../../build-rel/Lumivox}
LUMIVOX=$(cd "$(dirname "$LUMIVOX")" && pwd)/$(basename "$LUMIVOX")
N=${N:-20000}
RUNS=${RUNS:-5}
ESPERA_MS=${ESPERA_MS:-5000}
W=$(mktemp -d /tmp/lumivox-bench-automatico-XXXXXX)
SERVIDOR=
fim() { [ -n "$SERVIDOR" ] && kill "$SERVIDOR" 2>/dev/null && wait "$SERVIDOR" 2>/dev/null; rm -rf "$W"; }
trap fim EXIT
cd "$W"
export LOCALAPPDATA="$W/lad"
AJ="$LOCALAPPDATA/Norvel/Lumivox/images_ajustadas/images"

agora() { date +%s.%N; }
mediana() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
tempo() { i=$(agora); "$@" >/dev/null 2>&1; f=$(agora); echo "$f - $i" | bc -l; }
hora() { date -d "$(echo "$1" | cut -d'|' -f1 | tr T ' ')" +%s.%N; }
# Seconds from the first line of ./app.log (the run's start) to the last line holding $1.
ate_ultimo() { echo "$(hora "$(grep "$1" app.log | tail -1)") - $(hora "$(head -1 app.log)")" | bc -l; }
carimbo() { stat -c %.9Y "$1"; }
versao_imagem() { curl -s "http://127.0.0.1:$PORTA/update/status" | python3 -c 'import json,sys; print(json.load(sys.stdin)["versaoImagem"])'; }

# The pictures: one photo-like JPEG, each copy made distinct by a comment segment (its own MD5,
# the same decoding work).
mkdir -p dados/csv dados/images dados/propaganda
EXEMPLO=$(dirname "$LUMIVOX")/Exemplo
cp -r "$EXEMPLO/csv/." dados/csv/
cp -r "$EXEMPLO/propaganda/." dados/propaganda/
convert -size 640x480 plasma:fractal -quality 85 base.jpg
# Replacements are other photos: a new comment alone would give the same resized copy.
convert -size 640x480 plasma:fractal -quality 85 outra.jpg
cat > distinta.py <<'PY'
import struct, sys
base = open(sys.argv[1], 'rb').read()
def escrever(destino, marca):
    com = marca.encode()
    open(destino, 'wb').write(base[:2] + b'\xff\xfe' + struct.pack('>H', len(com) + 2) + com + base[2:])
if sys.argv[2] == 'lote':
    for i in range(int(sys.argv[3])):
        escrever('%s/789%010d.jpg' % (sys.argv[4], i), 'foto %d' % i)
else:
    escrever(sys.argv[3], sys.argv[4])
PY
python3 distinta.py base.jpg lote "$N" dados/images
"$LUMIVOX" pasta-dados "$W/dados" >/dev/null

: > primeira; : > copiados; : > nada_img; : > nada_total; : > md5ref; : > troca; : > cpref; : > cpsync; : > latencia
primeira_t=$(tempo "$LUMIVOX" atualizar --so-alterados)
echo "$primeira_t" >> primeira
PACOTES="pacote_multimidia_selecionado.zip selecionados/pacote_produto_imagens.zip selecionados/pacote_multimidia_propaganda.zip selecionados/pacote_produto_dados.zip"
for r in $(seq "$RUNS"); do
  # Nothing changed.
  tempo "$LUMIVOX" atualizar --so-alterados >> nada_total
  ate_ultimo "ModeloCadastroImagemCSV: Salvando" >> nada_img
  grep "arquivos lidos" app.log | tail -1 > lidos
  tempo sh -c "find dados/images '$AJ' -type f -print0 | xargs -0 -P2 -n 500 md5sum" >> md5ref
  # One picture replaced.
  antes=""; for p in $PACOTES; do antes="$antes $(carimbo "$p")"; done
  python3 distinta.py outra.jpg um dados/images/7890000000007.jpg "trocada $r"
  convert -size 640x480 plasma:fractal -quality 85 outra.jpg
  tempo "$LUMIVOX" atualizar --so-alterados >> troca
  grep "copiados do pacote anterior" app.log | tail -3 | cut -d'|' -f3 | sed "s/^/troca $r: /" >> copiados
  depois=""; mudaram=""
  for p in $PACOTES; do
    a=$(echo $antes | cut -d' ' -f1); antes=$(echo $antes | cut -d' ' -f2-)
    if [ "$a" != "$(carimbo "$p")" ]; then mudaram="$mudaram $(basename "$p")"; fi
  done
  echo "troca $r, versões que mudaram:$mudaram" >> mudaram
  rm -rf copia && mkdir copia
  tempo sh -c "for p in $mudaram; do cp \$(ls pacote_multimidia_selecionado.zip selecionados/*.zip | grep \$p) copia/; done" >> cpref
  # The packages are flushed to the disk before they replace the old ones; cp is not.
  rm -rf copia && mkdir copia
  tempo sh -c "for p in $mudaram; do cp \$(ls pacote_multimidia_selecionado.zip selecionados/*.zip | grep \$p) copia/; done; sync copia/*" >> cpsync
done

# The watching server.
"$LUMIVOX" atualizacao-automatica sim >/dev/null
PORTA=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
LUMIVOX_PORTA_SERVIDOR=$PORTA LUMIVOX_ESPERA_AUTOMATICA_MS=$ESPERA_MS "$LUMIVOX" servidor > servidor.out 2>&1 &
SERVIDOR=$!
until grep -q "na porta" servidor.out; do sleep 0.2; done
until grep -q "Atualização automática ligada" app.log; do sleep 0.2; done
for r in $(seq "$RUNS"); do
  v=$(versao_imagem)
  python3 distinta.py outra.jpg um novo.jpg "nova $r"
  i=$(agora)
  cp novo.jpg "dados/images/78999990000$(printf %02d "$r").jpg"
  while [ "$(versao_imagem)" = "$v" ]; do sleep 0.1; done
  f=$(agora)
  echo "$f - $i" | bc -l >> latencia
  # Let the run end before the next copy.
  until [ "$(grep -c 'Atualização automática conclu' app.log)" -ge "$r" ]; do sleep 0.2; done
done
sleep 2
RSS=$(awk '/VmRSS/ {print $2}' /proc/$SERVIDOR/status)

echo "Máquina: $(nproc) núcleos; carga no início do resumo: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Imagens: $N ($(du -sh dados/images | cut -f1) originais, $(du -sh "$AJ" | cut -f1) cópias reduzidas)"
echo "Primeira atualização (--so-alterados, tudo novo): $(cat primeira) s"
echo "Sem mudança: etapa de imagens (início do processo até gravar a lista) mediana $(mediana < nada_img) s; execução inteira $(mediana < nada_total) s; md5sum de originais e cópias $(mediana < md5ref) s; razão $(echo "$(mediana < nada_img) / $(mediana < md5ref)" | bc -l | cut -c1-5)"
echo "  $(cut -d'|' -f3 lidos)"
echo "Uma imagem trocada (--so-alterados): mediana $(mediana < troca) s; cp dos pacotes que mudaram $(mediana < cpref) s; razão $(echo "$(mediana < troca) / $(mediana < cpref)" | bc -l | cut -c1-5)"
echo "  cp seguido de sync (os pacotes vão ao disco antes de substituir os antigos): mediana $(mediana < cpsync) s; razão $(echo "$(mediana < troca) / $(mediana < cpsync)" | bc -l | cut -c1-5)"
sort -u mudaram | sed 's/^/  /'
sed 's/^/  /' copiados
echo "Servidor com atualização automática (espera de $ESPERA_MS ms): cópia até a nova versão em /update/status mediana $(mediana < latencia) s (espera + $(echo "$(mediana < latencia) - $ESPERA_MS / 1000" | bc -l | cut -c1-5) s); todas: $(tr '\n' ' ' < latencia)"
echo "Temporários deixados junto aos pacotes (devem ser 0): $(find . selecionados -maxdepth 1 -name '*.zip.tmp*' | wc -l)"
echo "Memória do servidor em repouso vigiando $N imagens: $((RSS / 1024)) MB (VmRSS)"
