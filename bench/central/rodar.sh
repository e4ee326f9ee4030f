#!/usr/bin/env bash
# The feed to a chain's central PostgreSQL, on demand only (never in CI). Two measurements, each
# against its reference in the same run:
#  1. VOTOS votes (default 1,000,000) fed to an empty central by `Lumivox central enviar`, against
#     psql's `\copy` of the same rows from a CSV file into the same table (same indexes), RUNS
#     runs each under hyperfine; medians and their ratio (goal: at most 2x). The rows the feed
#     leaves are checked against the CSV's.
#  2. The shop's vote and status routes while `Lumivox servidor` feeds that backlog, against the
#     same server with no central configured: wrk on /satisfacao/… and on /update/status at once,
#     ROUNDS rounds alternating which side goes first; p99, rate and the shop process's CPU time
#     medians per side. The database server runs at the lowest priority (nice 19): it stands for
#     a central on another machine.
# Usage: bench/central/rodar.sh [VOTOS] [RUNS] [ROUNDS]
# Env: BUILD (default build-rel beside the sources, RelWithDebInfo, no tests), DURACAO (wrk, 10s).
# PostgreSQL runs from Debian's binaries in a temporary folder on a Unix socket, as "nobody" when
# run as root, and is stopped at the end.
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(realpath -m "${BUILD:-$RAIZ/build-rel}")
VOTOS=${1:-1000000}
RUNS=${2:-3}
RODADAS=${3:-3}
DURACAO=${DURACAO:-10s}
PGBIN=${LUMIVOX_PG_BIN:-/usr/lib/postgresql/15/bin}
export TZ=America/Sao_Paulo

cmake -S "$RAIZ" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVOX_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target Lumivox app >/dev/null
LUMIVOX=$BUILD/Lumivox
for p in hyperfine wrk sqlite3 curl; do
    command -v "$p" >/dev/null || { echo "$p não encontrado" >&2; exit 1; }
done

TMP=$(mktemp -d /tmp/bench-central.XXXXXX)
chmod 755 "$TMP"
mkdir -p "$TMP/pg" "$TMP/loja"
como_pg() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env "$@"
    else
        "$@"
    fi
}
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$TMP/pg"
SERVIDOR_PID=""
limpar() {
    [ -n "$SERVIDOR_PID" ] && kill -9 "$SERVIDOR_PID" 2>/dev/null || true
    como_pg "$PGBIN/pg_ctl" -D "$TMP/pg/dados" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$TMP"
}
trap limpar EXIT
trap 'exit 130' INT TERM

echo "== PostgreSQL em $TMP/pg"
como_pg "$PGBIN/initdb" -D "$TMP/pg/dados" -U postgres -A trust -E UTF8 --no-locale >/dev/null
# At the lowest priority: it stands for a central on another machine, so the shop's routes
# measured below compete for this machine's cores with the shop's own work, not the server's.
como_pg nice -n 19 "$PGBIN/pg_ctl" -D "$TMP/pg/dados" -l "$TMP/pg/log" -w \
    -o "-k $TMP/pg -c listen_addresses= -c max_wal_size=4GB" start >/dev/null
CONEXAO="host=$TMP/pg dbname=central user=postgres"
PSQL=("$PGBIN/psql" -X -q -v ON_ERROR_STOP=1 -d "$CONEXAO")
"$PGBIN/psql" -X -q -d "host=$TMP/pg dbname=postgres user=postgres" -c "CREATE DATABASE central"

cd "$TMP/loja"
"$LUMIVOX" central configurar "$CONEXAO" --loja B1 --nome Bench >/dev/null
"$LUMIVOX" central preparar >/dev/null
BANCO=$TMP/loja/database/dbLumivox.db

echo "== $VOTOS votos na loja (500 produtos, 20 terminais, um a cada 30 s a partir de 01/01/2024)"
sqlite3 "$BANCO" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $VOTOS)
INSERT INTO satisfacaoEvento (codigoBarra, notaAvaliada, dataEmitida, horaCheia, terminalEmitida)
SELECT '789' || (i % 500), 1 + i % 5, strftime('%Y-%m-%d %H:%M:%S', 1704067200 + i * 30, 'unixepoch'),
       CAST(strftime('%H', 1704067200 + i * 30, 'unixepoch') AS INTEGER), 'Caixa ' || (i % 20)
FROM n;
SQL
# The same rows in the central's columns (São Paulo: UTC-3 all year).
sqlite3 -csv "$BANCO" "SELECT 'B1', id, codigoBarra, notaAvaliada, dataEmitida, -180, horaCheia, terminalEmitida
                       FROM satisfacaoEvento ORDER BY id" >"$TMP/votos.csv"
[ "$(id -u)" -eq 0 ] && chmod 644 "$TMP/votos.csv"
cp "$BANCO" "$TMP/pristino.db"

ZERAR="${PSQL[*]@Q} -c 'TRUNCATE lumivox.voto; UPDATE lumivox.loja SET ultimo_id_voto = 0'"
COPIAR="${PSQL[*]@Q} -c \"\\copy lumivox.voto (loja, id_local, codigo_barra, nota, data_local, fuso_minutos, hora, terminal) FROM '$TMP/votos.csv' WITH (FORMAT csv)\""
echo "== 1. Alimentação de $VOTOS votos contra psql \\copy das mesmas linhas ($RUNS execuções cada)"
hyperfine --style basic --runs "$RUNS" --prepare "$ZERAR" --export-json "$TMP/h.json" \
    -n "Lumivox central enviar" "cd $TMP/loja && $LUMIVOX central enviar" \
    -n "psql \\copy" "$COPIAR"
python3 - "$TMP/h.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["Lumivox central enviar"]["median"], r["psql \\copy"]["median"]
print(f"mediana Lumivox {a:.2f} s, psql \\copy {b:.2f} s, razão {a / b:.2f}x (meta <= 2x)")
PY
# The feed's rows are the CSV's: the last run above was psql's, so feed once more and compare.
eval "$ZERAR"
"$LUMIVOX" central enviar >/dev/null
"${PSQL[@]}" -c "CREATE TEMP TABLE csv (LIKE lumivox.voto)" \
    -c "\\copy csv FROM '$TMP/votos.csv' WITH (FORMAT csv)" \
    -c "SELECT CASE WHEN (SELECT count(*) FROM (TABLE csv EXCEPT TABLE lumivox.voto) d) = 0
                    AND (SELECT count(*) FROM lumivox.voto) = $VOTOS
               THEN 'linhas conferidas: iguais ao CSV' ELSE 'ERRO: linhas diferentes do CSV' END" -At

echo "== 2. Rotas de voto e status com e sem alimentação em curso ($RODADAS rodadas, $DURACAO cada)"
cat >"$TMP/votos.lua" <<'LUA'
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", "/satisfacao/" .. (7890000 + n % 500) .. "/" .. (1 + n % 5), {["terminal"] = "Caixa " .. (n % 20)})
end
LUA
head -c 1000000 /dev/urandom >"$TMP/loja/pacote_multimidia_selecionado.zip"
p99() { awk '/ 99%/ {p = $2; if (p ~ /us$/) {sub("us", "", p); p /= 1000} else if (p ~ /ms$/) {sub("ms", "", p)} else {sub("s", "", p); p *= 1000}; print p}' "$1"; }
taxa() { awk '/Requests\/sec/ {print $2}' "$1"; }
# CPU time (user + system, in clock ticks) of a process so far: the shop's process, feed included.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rodada() { # lado: com | sem
    local lado=$1 porta=""
    cp "$TMP/pristino.db" "$BANCO"
    rm -f "$BANCO-wal" "$BANCO-shm"
    eval "$ZERAR"
    [ "$lado" = sem ] && "$LUMIVOX" central remover >/dev/null
    LUMIVOX_PORTA_SERVIDOR=0 "$LUMIVOX" servidor >"$TMP/porta.txt" 2>/dev/null &
    SERVIDOR_PID=$!
    for _ in $(seq 200); do
        porta=$(sed -n 's/.*na porta \([0-9]*\).*/\1/p' "$TMP/porta.txt" | head -1)
        [ -n "$porta" ] && curl -sf -o /dev/null "http://127.0.0.1:$porta/ping/" && break
        sleep 0.05
    done
    local t0 t1
    t0=$(ticks "$SERVIDOR_PID")
    wrk -t1 -c8 -d"$DURACAO" --latency -s "$TMP/votos.lua" "http://127.0.0.1:$porta/" >"$TMP/wrk-voto.txt" &
    local wv=$!
    wrk -t1 -c8 -d"$DURACAO" --latency "http://127.0.0.1:$porta/update/status" >"$TMP/wrk-status.txt"
    wait "$wv"
    t1=$(ticks "$SERVIDOR_PID")
    local enviados
    enviados=$("${PSQL[@]}" -At -c "SELECT count(*) FROM lumivox.voto")
    kill -9 "$SERVIDOR_PID"; wait "$SERVIDOR_PID" 2>/dev/null || true
    SERVIDOR_PID=""
    echo "$(p99 "$TMP/wrk-voto.txt") $(p99 "$TMP/wrk-status.txt") $(taxa "$TMP/wrk-voto.txt") $(taxa "$TMP/wrk-status.txt") $(((t1 - t0) * 1000 / $(getconf CLK_TCK))) $enviados"
}
mediana() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
: >"$TMP/com"; : >"$TMP/sem"
printf '%-6s %-10s %12s %14s %10s %10s %10s %16s\n' rodada alimentação 'voto p99 ms' 'status p99 ms' 'votos/s' 'status/s' 'CPU ms' 'na central ao fim'
for i in $(seq "$RODADAS"); do
    ordem="com sem"; [ $((i % 2)) -eq 0 ] && ordem="sem com"
    for lado in $ordem; do
        linha=$(rodada "$lado")
        echo "$linha" >>"$TMP/$lado"
        printf '%-6s %-10s %12s %14s %10s %10s %10s %16s\n' "$i" "$lado" $linha
    done
done
for lado in com sem; do
    printf 'mediana %s alimentação: voto p99 %s ms, status p99 %s ms, %s votos/s, %s status/s, CPU do processo da loja %s ms\n' "$lado" \
        "$(cut -d' ' -f1 "$TMP/$lado" | mediana)" "$(cut -d' ' -f2 "$TMP/$lado" | mediana)" \
        "$(cut -d' ' -f3 "$TMP/$lado" | mediana)" "$(cut -d' ' -f4 "$TMP/$lado" | mediana)" \
        "$(cut -d' ' -f5 "$TMP/$lado" | mediana)"
done
echo "(\"na central ao fim\" < $VOTOS nas rodadas com alimentação: a carga inteira correu durante o envio)"
