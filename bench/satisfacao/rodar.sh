#!/bin/bash
# Satisfaction reports at shop scale against sqlite3, same database file, same run. On demand
# only (not CI).
# Usage: bench/satisfacao/rodar.sh [VOTES (default 2000000)] [RUNS (default 3)]
# Env: BUILD (default build-bench beside the sources; configured RelWithDebInfo with the bench
# programs, only Lumivox, app and bench_contagem are built).
# Fills a new database with VOTES votes spread evenly over the last 365 days (in id order, as the
# server stores them; 500 products and one vote in 50 without a code, 20 terminals), then times
# `Lumivox relatorio` for the default period (today and the three days before) and for the whole
# year, and sqlite3 running the two aggregations the reports need (per weekday and grade, per
# hour and grade) on the same periods. Prints medians of wall time, the largest peak memory, and
# the ratios; also the count alone, in-process (bench_contagem: what the screen runs on its
# worker, without a command's start-up). Checks that relatorio and sqlite3 give the same hour
# table. Then `relatorio --por produto` and `--por terminal` over the whole year (which also
# counts the year before, empty here) against sqlite3's GROUP BY of the same key and grade on the
# same period, with the same check of every group's counts. Last, the vote insert rate of
# `Lumivox servidor` (on a free port) on that database, with and without the dataEmitida index in alternate rounds (wrk, 20
# connections, 5 s; rows counted in the table). Installs sqlite3, time and wrk from Debian
# when missing.
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(realpath -m "${BUILD:-$RAIZ/build-bench}")
VOTOS=${1:-2000000}
RUNS=${2:-3}
cmake -S "$RAIZ" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVOX_BENCH=ON -DLUMIVOX_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target Lumivox app bench_contagem >/dev/null
LUMIVOX=$BUILD/Lumivox
CONTAGEM=$BUILD/bench/satisfacao/bench_contagem
command -v sqlite3 >/dev/null || apt-get install -y -q sqlite3 >/dev/null
TEMPO=/usr/bin/time
[ -x "$TEMPO" ] || apt-get install -y -q time >/dev/null
command -v wrk >/dev/null || apt-get install -y -q wrk >/dev/null

DIR=$(mktemp -d /tmp/bench-satisfacao.XXXXXX)
SRV_PID=""
limpar() { [ -n "$SRV_PID" ] && kill "$SRV_PID" 2>/dev/null || true; sleep 0.5; rm -rf "$DIR"; }
trap limpar EXIT
trap 'exit 1' INT TERM
cd "$DIR"
DB=$DIR/database/dbLumivox.db
HOJE=$(date +%d/%m/%Y)
ANO_ATRAS=$(date -d '365 days ago' +%d/%m/%Y)
iso() { date -d "$(echo "$1" | awk -F/ '{print $3"-"$2"-"$1}')" +%Y-%m-%d; }

# The program creates the database with its tables and index; the votes go in through sqlite3.
"$LUMIVOX" relatorio >/dev/null
echo "== $(date +%H:%M:%S) gerando $VOTOS votos em 365 dias"
INICIO=$(date -d '365 days ago' +%s)
sqlite3 "$DB" >/dev/null <<SQL
PRAGMA journal_mode = WAL;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $VOTOS - 1)
INSERT INTO satisfacaoEvento(codigoBarra, notaAvaliada, dataEmitida, horaCheia, terminalEmitida)
SELECT cb, nota, d, CAST(substr(d, 12, 2) AS INTEGER), term FROM (
  SELECT CASE WHEN i % 50 = 0 THEN NULL ELSE CAST(7891000100000 + abs(random()) % 500 AS TEXT) END AS cb,
         1 + abs(random()) % 5 AS nota,
         datetime($INICIO + i * (365 * 86400) / $VOTOS, 'unixepoch', 'localtime') AS d,
         'T' || (i % 20) AS term
  FROM n);
PRAGMA wal_checkpoint(TRUNCATE);
SQL
printf 'banco: %s MB\n' "$(( $(stat -c %s "$DB") / 1048576 ))"

mediana() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
maximo() { sort -g | tail -1; }
razao() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }

# Runs a command RUNS times after one warm-up (page cache); prints "median_s max_peak_MB".
medir() {
  "$@" >/dev/null 2>&1
  : > "$DIR/medidas"
  for _ in $(seq "$RUNS"); do
    "$TEMPO" -f '%e %M' -o "$DIR/uma" "$@" >/dev/null 2>/dev/null
    tail -1 "$DIR/uma" >> "$DIR/medidas"
  done
  echo "$(awk '{print $1}' "$DIR/medidas" | mediana) $(awk '{print int($2/1024)}' "$DIR/medidas" | maximo)"
}

consultas() { # the two aggregations of the period $1..$2 (dd/MM/yyyy)
  local a b
  a="$(iso "$1") 00:00:00"; b="$(iso "$2") 23:59:59"
  echo "SELECT strftime('%w', dataEmitida) AS dia, notaAvaliada, count(*) FROM satisfacaoEvento
        WHERE dataEmitida BETWEEN datetime('$a') AND datetime('$b') GROUP BY dia, notaAvaliada;
        SELECT horaCheia, notaAvaliada, count(*) FROM satisfacaoEvento
        WHERE dataEmitida BETWEEN datetime('$a') AND datetime('$b') GROUP BY horaCheia, notaAvaliada;"
}

# Same hour table from both: relatorio's rows against sqlite3's hour aggregation.
conferir() {
  "$LUMIVOX" relatorio --de "$1" --ate "$2" | awk -F'\t' '/^[0-9][0-9]:00 - / && NF == 6 {
      t = $2 + $3 + $4 + $5 + $6; if (t > 0) print substr($1, 1, 2) + 0, $2, $3, $4, $5, $6 }' > "$DIR/nosso"
  sqlite3 -readonly "$DB" "$(consultas "$1" "$2" | sed -n '3,4p')" | awk -F'|' '
      $1 >= 0 && $1 <= 23 && $2 >= 1 && $2 <= 5 { c[$1, 5 - $2] = $3; h[$1] = 1 }
      END { for (x in h) print x, c[x,0]+0, c[x,1]+0, c[x,2]+0, c[x,3]+0, c[x,4]+0 }' | sort -n > "$DIR/ref"
  sort -n "$DIR/nosso" | cmp -s - "$DIR/ref" && echo "tabela de horas igual à do sqlite3" \
    || { echo "TABELA DE HORAS DIFERENTE"; diff <(sort -n "$DIR/nosso") "$DIR/ref" | head; }
}

fase() { echo "== $(date +%H:%M:%S) $*"; }
for periodo in "4 dias:$(date -d '3 days ago' +%d/%m/%Y):$HOJE" "ano inteiro:$ANO_ATRAS:$HOJE"; do
  IFS=: read -r nome de ate <<<"$periodo"
  fase "$nome ($de a $ate), mediana de $RUNS"
  read -r NT NM <<<"$(medir "$LUMIVOX" relatorio --de "$de" --ate "$ate")"
  read -r ST SM <<<"$(medir sqlite3 -readonly "$DB" "$(consultas "$de" "$ate")")"
  VOTOS_PERIODO=$(sqlite3 -readonly "$DB" "SELECT count(*) FROM satisfacaoEvento WHERE dataEmitida
    BETWEEN datetime('$(iso "$de") 00:00:00') AND datetime('$(iso "$ate") 23:59:59')")
  echo "votos no período: $VOTOS_PERIODO"
  echo "relatorio ${NT} s, pico ${NM} MB;  sqlite3 (duas consultas) ${ST} s, pico ${SM} MB;  razão de tempo $(razao "$NT" "$ST")"
  echo "só a contagem, no processo: $("$CONTAGEM" "$DB" "$(iso "$de")" "$(iso "$ate")" "$RUNS")"
  conferir "$de" "$ate"
done

# Every group's five counts from both: relatorio's CSV against sqlite3's GROUP BY.
conferir_agrupado() { # $1 produto|terminal, $2 the column, $3 the sqlite3 query
  local primeira=5; [ "$1" = terminal ] && primeira=4
  "$LUMIVOX" relatorio --por "$1" --de "$ANO_ATRAS" --ate "$HOJE" --csv | awk -F';' -v p=$primeira '
      NR > 1 { print $2, $(p + 4), $(p + 3), $(p + 2), $(p + 1), $p }' | sort > "$DIR/nosso"
  sqlite3 -readonly "$DB" "$3" | awk -F'|' '
      { k = ($1 == "" ? "sem código" : $1); c[k, $2] = $3; g[k] = 1 }
      END { for (k in g) print k, c[k,1]+0, c[k,2]+0, c[k,3]+0, c[k,4]+0, c[k,5]+0 }' | sort > "$DIR/ref"
  cmp -s "$DIR/nosso" "$DIR/ref" && echo "contagens por $1 iguais às do sqlite3 ($(wc -l < "$DIR/ref") grupos)" \
    || { echo "CONTAGENS POR $1 DIFERENTES"; diff "$DIR/nosso" "$DIR/ref" | head; }
}

fase "agrupados no ano inteiro ($ANO_ATRAS a $HOJE), mediana de $RUNS"
A="$(iso "$ANO_ATRAS") 00:00:00"; B="$(iso "$HOJE") 23:59:59"
for por in produto:codigoBarra terminal:terminalEmitida; do
  IFS=: read -r nome coluna <<<"$por"
  CONSULTA="SELECT $coluna, notaAvaliada, count(*) FROM satisfacaoEvento
            WHERE dataEmitida BETWEEN datetime('$A') AND datetime('$B') GROUP BY $coluna, notaAvaliada;"
  read -r NT NM <<<"$(medir "$LUMIVOX" relatorio --por "$nome" --de "$ANO_ATRAS" --ate "$HOJE")"
  read -r ST SM <<<"$(medir sqlite3 -readonly "$DB" "$CONSULTA")"
  echo "relatorio --por $nome ${NT} s, pico ${NM} MB;  sqlite3 GROUP BY ${ST} s, pico ${SM} MB;  razão de tempo $(razao "$NT" "$ST")"
  conferir_agrupado "$nome" "$coluna" "$CONSULTA"
done

fase "votos gravados por segundo, banco com $VOTOS votos (wrk 20 conexões, 5 s; rodadas alternadas, mediana de $RUNS)"
head -c 1024 /dev/urandom > "$DIR/pacote_multimidia_selecionado.zip" # the server starts only with a package
(LUMIVOX_PORTA_SERVIDOR=0 exec "$LUMIVOX" servidor >"$DIR/servidor.out" 2>"$DIR/servidor.err") & SRV_PID=$!
PORTA=""
for _ in $(seq 100); do
  PORTA=$(sed -n 's/.*na porta \([0-9]*\).*/\1/p' "$DIR/servidor.out" | head -1)
  [ -n "$PORTA" ] && curl -sf -o /dev/null "http://127.0.0.1:$PORTA/ping/" && break
  sleep 0.1
done
linhas() { sqlite3 "$DB" 'SELECT count(*) FROM satisfacaoEvento'; }
rodada() { # prints stored votes per second
  local antes depois
  antes=$(linhas)
  wrk -t2 -c20 -d5s "http://127.0.0.1:$PORTA/satisfacao/7891234/5" >/dev/null
  depois=$(linhas)
  echo $(( (depois - antes) / 5 ))
}
: > "$DIR/com"; : > "$DIR/sem"
for _ in $(seq "$RUNS"); do
  rodada >> "$DIR/com"
  # The schema change goes through the WAL; copied back first, so no round pays for it.
  sqlite3 "$DB" 'DROP INDEX satisfacaoEvento_dataEmitida; PRAGMA wal_checkpoint(TRUNCATE);' >/dev/null
  rodada >> "$DIR/sem"
  sqlite3 "$DB" 'CREATE INDEX satisfacaoEvento_dataEmitida ON satisfacaoEvento(dataEmitida);
                 PRAGMA wal_checkpoint(TRUNCATE);' >/dev/null
done
COM=$(mediana < "$DIR/com"); SEM=$(mediana < "$DIR/sem")
echo "com índice $COM votos/s ($(tr '\n' ' ' < "$DIR/com")); sem índice $SEM votos/s ($(tr '\n' ' ' < "$DIR/sem")); razão $(razao "$COM" "$SEM")"
kill -INT "$SRV_PID"; wait "$SRV_PID" || true; SRV_PID=""
