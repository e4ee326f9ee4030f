#!/bin/sh
# Generates a shop-like data folder for the benchmark:
#   images/: N_JPEG photo-like JPEGs (4000x3000 and 1920x1080, quality 90, every 20th with EXIF
#            orientation 6) and N_PNG PNGs of 1200x1200;
#   propaganda/: about MIDIA_MB megabytes of already-compressed (random) "video" files;
#   csv/: a product file and the campaign files.
# Usage: gerar_dados.sh PASTA   (env: N_JPEG=300 N_PNG=50 MIDIA_MB=1024)
set -eu
PASTA=${1:?pasta}
N_JPEG=${N_JPEG:-300}
N_PNG=${N_PNG:-50}
MIDIA_MB=${MIDIA_MB:-1024}
mkdir -p "$PASTA/images" "$PASTA/propaganda" "$PASTA/csv" "$PASTA/.base"
B="$PASTA/.base"
# A few distinct noisy photo-like sources; the set copies them under many names (the work per
# file is the same, and every copy is decoded, resized and hashed on its own).
for i in 1 2 3; do
  [ -f "$B/g$i.jpg" ] || convert -size 4000x3000 "gradient:rgb($((i*60)),40,90)-rgb(20,$((i*70)),200)" \
      -attenuate 0.4 +noise Gaussian -quality 90 "$B/g$i.jpg"
  [ -f "$B/m$i.jpg" ] || convert -size 1920x1080 "gradient:rgb(200,$((i*50)),30)-rgb(10,90,$((i*60)))" \
      -attenuate 0.4 +noise Gaussian -quality 90 "$B/m$i.jpg"
  [ -f "$B/p$i.png" ] || convert -size 1200x1200 "gradient:rgb(250,250,$((i*70)))-rgb(30,30,30)" "$B/p$i.png"
done
[ -f "$B/o6.jpg" ] || convert "$B/g1.jpg" -orient RightTop -quality 90 "$B/o6.jpg"
n=0
while [ $n -lt "$N_JPEG" ]; do
  k=$((n % 3 + 1))
  if [ $((n % 20)) -eq 0 ]; then src="$B/o6.jpg"; elif [ $((n % 2)) -eq 0 ]; then src="$B/g$k.jpg"; else src="$B/m$k.jpg"; fi
  cp "$src" "$PASTA/images/foto$n.jpg"
  n=$((n + 1))
done
n=0
while [ $n -lt "$N_PNG" ]; do
  cp "$B/p$((n % 3 + 1)).png" "$PASTA/images/prod$n.png"
  n=$((n + 1))
done
restante=$MIDIA_MB
n=0
while [ "$restante" -gt 0 ]; do
  t=$((restante < 64 ? restante : 64))
  head -c $((t * 1024 * 1024)) /dev/urandom > "$PASTA/propaganda/video$n.mp4"
  restante=$((restante - t))
  n=$((n + 1))
done
printf '1;Produto;10\n' > "$PASTA/csv/produto.csv"
printf 'c1;video0.mp4\n' > "$PASTA/csv/CampanhaArquivos.csv"
printf 'c1\n' > "$PASTA/csv/CampanhaAgendamento.csv"
rm -rf "$B"
