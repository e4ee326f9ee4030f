#!/usr/bin/env bash
# The head office's report over the chain's central PostgreSQL, on demand only (never in CI):
# `Lumivox relatorio --central --por loja` over VOTOS votes (default 10,000,000) of LOJAS shops
# (default 100) spread over 2024, for the period 02/07–31/12/2024 (its previous period covers the
# rest of the year, so every row is read), against psql running the same GROUP BY with the same
# bounds, RUNS runs each under hyperfine (one warm-up each); medians and their ratio (goal: at
# most 1.5x). The figures Lumivox prints are checked against psql's.
# Usage: bench/central/relatorio.sh [VOTOS] [LOJAS] [RUNS]
# Env: BUILD (default build-rel beside the sources, RelWithDebInfo, no tests), or LUMIVOX (an
# executable already built: no build).
# PostgreSQL runs from Debian's binaries in a temporary folder on a Unix socket, as "nobody" when
# run as root, and is stopped at the end.
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(realpath -m "${BUILD:-$RAIZ/build-rel}")
VOTOS=${1:-10000000}
LOJAS=${2:-100}
RUNS=${3:-5}
PGBIN=${LUMIVOX_PG_BIN:-/usr/lib/postgresql/15/bin}
export TZ=America/Sao_Paulo

if [ -z "${LUMIVOX:-}" ]; then
    cmake -S "$RAIZ" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVOX_TESTS=OFF >/dev/null
    cmake --build "$BUILD" --target Lumivox app >/dev/null
    LUMIVOX=$BUILD/Lumivox
fi
LUMIVOX=$(realpath "$LUMIVOX")
command -v hyperfine >/dev/null || { echo "hyperfine não encontrado" >&2; exit 1; }

TMP=$(mktemp -d /tmp/bench-relatorio.XXXXXX)
chmod 755 "$TMP"
mkdir -p "$TMP/pg" "$TMP/matriz"
como_pg() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env "$@"
    else
        "$@"
    fi
}
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$TMP/pg"
limpar() {
    como_pg "$PGBIN/pg_ctl" -D "$TMP/pg/dados" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$TMP"
}
trap limpar EXIT
trap 'exit 130' INT TERM

echo "== PostgreSQL em $TMP/pg"
como_pg "$PGBIN/initdb" -D "$TMP/pg/dados" -U postgres -A trust -E UTF8 --no-locale >/dev/null
como_pg "$PGBIN/pg_ctl" -D "$TMP/pg/dados" -l "$TMP/pg/log" -w \
    -o "-k $TMP/pg -c listen_addresses= -c max_wal_size=4GB -c shared_buffers=512MB" start >/dev/null
CONEXAO="host=$TMP/pg dbname=central user=postgres"
PSQL=("$PGBIN/psql" -X -q -v ON_ERROR_STOP=1 -d "$CONEXAO")
"$PGBIN/psql" -X -q -d "host=$TMP/pg dbname=postgres user=postgres" -c "CREATE DATABASE central"

cd "$TMP/matriz"
"$LUMIVOX" central configurar "$CONEXAO" --loja MATRIZ --nome Matriz >/dev/null
"$LUMIVOX" central preparar >/dev/null

echo "== $VOTOS votos de $LOJAS lojas em 2024 (500 produtos, 20 terminais por loja; índices refeitos depois da carga)"
"${PSQL[@]}" <<SQL
DROP INDEX lumivox.voto_data, lumivox.voto_loja_data, lumivox.voto_produto_data, lumivox.voto_terminal_data;
ALTER TABLE lumivox.voto DROP CONSTRAINT voto_pkey;
INSERT INTO lumivox.loja (codigo, nome, instalacao)
SELECT 'L' || lpad(s::text, 4, '0'), 'Loja ' || s, 'bench-' || s FROM generate_series(1, $LOJAS) s;
INSERT INTO lumivox.voto (loja, id_local, codigo_barra, nota, data_local, fuso_minutos, hora, terminal)
SELECT 'L' || lpad((1 + i % $LOJAS)::text, 4, '0'), i, '789' || (i % 500), 1 + (i * 7 + i / 13) % 5, m, -180,
       extract(hour FROM m)::int, 'Caixa ' || (i / $LOJAS) % 20
FROM generate_series(1, $VOTOS) i,
     LATERAL (SELECT timestamp '2024-01-01' + (i::float8 / $VOTOS) * interval '366 days' AS m) t;
ALTER TABLE lumivox.voto ADD PRIMARY KEY (loja, id_local);
CREATE INDEX voto_data ON lumivox.voto (data_local);
CREATE INDEX voto_loja_data ON lumivox.voto (loja, data_local);
CREATE INDEX voto_produto_data ON lumivox.voto (codigo_barra, data_local);
CREATE INDEX voto_terminal_data ON lumivox.voto (loja, terminal, data_local);
VACUUM ANALYZE lumivox.voto;
SQL

# The statement Lumivox sends (relatorioCentral.cpp), with the same bounds as literals.
CONSULTA="SELECT loja, data_local >= '2024-07-02 00:00:00'::timestamp, nota, count(*) FROM lumivox.voto"
CONSULTA+=" WHERE data_local >= '2024-01-01 00:00:00'::timestamp AND data_local < '2025-01-01 00:00:00'::timestamp"
CONSULTA+=" AND nota BETWEEN 1 AND 5 GROUP BY loja, 2, 3"
"${PSQL[@]}" -c "EXPLAIN $CONSULTA" -At | head -12
LUMI="cd $TMP/matriz && $LUMIVOX relatorio --central --por loja --de 02/07/2024 --ate 31/12/2024 --minimo-votos 1"
PSQLCMD="${PSQL[*]@Q} -At -c ${CONSULTA@Q}"
echo "== relatorio --central --por loja contra psql com o mesmo GROUP BY ($RUNS execuções cada)"
hyperfine --style basic --warmup 1 --runs "$RUNS" --export-json "$TMP/h.json" \
    -n "Lumivox relatorio --central" "$LUMI >/dev/null" \
    -n "psql GROUP BY" "$PSQLCMD >/dev/null"
python3 - "$TMP/h.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["Lumivox relatorio --central"]["median"], r["psql GROUP BY"]["median"]
print(f"mediana Lumivox {a:.3f} s, psql {b:.3f} s, razão {a / b:.2f}x (meta <= 1.5x)")
PY
# The totals Lumivox prints are psql's: votes now and before, over every shop.
eval "$LUMI --json" >"$TMP/r.json"
eval "$PSQLCMD" >"$TMP/p.txt"
python3 - "$TMP/r.json" "$TMP/p.txt" "$LOJAS" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
agora = antes = 0
for linha in open(sys.argv[2]):
    loja, atual, nota, n = linha.strip().split("|")
    if atual == "t":
        agora += int(n)
    else:
        antes += int(n)
ok = (r["total"]["votos"] == agora and r["total"]["anterior"]["votos"] == antes
      and len(r["grupos"]) == int(sys.argv[3]))
print(("figuras conferidas: " if ok else "ERRO: figuras diferentes: ")
      + f"{agora} votos no período, {antes} no anterior, {len(r['grupos'])} lojas")
PY
