#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made, without installing it: its control
# fields and file list, the validators that are present, and the unpacked program run from a
# temporary root with HOME and the XDG variables in a temporary folder. Run as root, the
# program runs as "nobody", who can write nowhere else: a file written outside those folders
# makes the run fail or shows up below.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
pacotes=("$raiz"/build-pkg/lumivox_*.deb)
if [ "${#pacotes[@]}" -ne 1 ]; then
  echo "esperado um pacote em build-pkg/, há ${#pacotes[@]}: rode scripts/package.sh" >&2
  exit 1
fi
deb="${pacotes[0]}"
falhas=0
falha() { echo "FALHA: $*" >&2; falhas=$((falhas + 1)); }
ok() { echo "ok: $*"; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
chmod 0755 "$tmp"

# Control fields: the name, the program's own version, Depends computed from the binaries.
[ "$(dpkg-deb -f "$deb" Package)" = lumivox ] && ok "nome do pacote" || falha "nome do pacote"
versao="$(dpkg-deb -f "$deb" Version)"
depende="$(dpkg-deb -f "$deb" Depends)"
case "$depende" in
  *libqt6core6*libc6* | *libc6*libqt6core6*) ok "Depends calculado (shlibdeps)" ;;
  *) falha "Depends sem as bibliotecas dos binários: $depende" ;;
esac

# File list: what must be there, and nothing outside the expected folders.
dpkg-deb -c "$deb" | awk '{ linha = $6; for (i = 7; i <= NF; i++) linha = linha " " $i; print linha }' \
  > "$tmp/lista"
esperados=(
  "./usr/bin/lumivox -> ../lib/lumivox/Lumivox"
  ./usr/lib/lumivox/Lumivox
  ./usr/lib/lumivox/data/app.so
  ./usr/lib/lumivox/instalado
  ./usr/share/lumivox/Exemplo/csv/produto.csv
  ./usr/share/lumivox/Exemplo/csv/CampanhaArquivos.csv
  ./usr/share/lumivox/Exemplo/images/7891000100103.jpg
  ./usr/share/lumivox/Exemplo/propaganda/natal_banner1.jpg
  ./usr/share/applications/br.com.norvel.lumivox.desktop
  ./usr/share/metainfo/br.com.norvel.lumivox.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/lumivox.svg
  ./usr/share/man/man1/lumivox.1.gz
  ./usr/share/bash-completion/completions/lumivox
  ./usr/lib/systemd/system/lumivox-servidor.service
  ./usr/share/doc/lumivox/copyright
  ./usr/share/doc/lumivox/changelog.gz
)
for tamanho in 16 22 24 32 48 64 128 256; do
  esperados+=("./usr/share/icons/hicolor/${tamanho}x${tamanho}/apps/lumivox.png")
done
for item in "${esperados[@]}"; do
  grep -qxF "$item" "$tmp/lista" || falha "falta no pacote: $item"
done
fora="$(grep -vE '^\./(usr(/(bin|lib|share))?/?|usr/bin/lumivox( .*)?|usr/lib/lumivox/.*|usr/lib/systemd(/system)?/?|usr/lib/systemd/system/lumivox-servidor\.service|usr/share/(lumivox|applications|metainfo|icons|man|bash-completion|doc)(/.*)?)?$' "$tmp/lista" || true)"
[ -z "$fora" ] && ok "lista de arquivos ($(wc -l < "$tmp/lista") entradas)" || falha "arquivos fora do lugar: $fora"
grep -q '/Exemplo/.*\.gitkeep$' "$tmp/lista" && falha "o exemplo instalado leva .gitkeep"

# Validators, when present.
dpkg -x "$deb" "$tmp/raiz"
# The library a user runs has no test stop points (they are in the test build's copy only).
if grep -q LUMIVOX_PARAR_EM "$tmp/raiz/usr/lib/lumivox/data/app.so"; then
  falha "data/app.so leva os pontos de parada dos testes"
else
  ok "data/app.so sem pontos de parada de teste"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp"/raiz/usr/share/applications/*.desktop && ok "desktop-file-validate" \
    || falha "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$tmp"/raiz/usr/share/metainfo/*.metainfo.xml >/dev/null \
    && ok "appstreamcli validate" || falha "appstreamcli validate"
fi
if command -v man >/dev/null; then
  avisos="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$tmp/raiz/usr/share/man/man1/lumivox.1.gz" 2>&1 >/dev/null || true)"
  [ -z "$avisos" ] && ok "página de manual sem avisos" || falha "página de manual: $avisos"
fi
if command -v systemd-analyze >/dev/null; then
  # The unit alone: the temporary root has no systemd targets, and man looks at the host.
  systemd-analyze verify --root="$tmp/raiz" --man=no --recursive-errors=no \
    "$tmp/raiz/usr/lib/systemd/system/lumivox-servidor.service" \
    && ok "systemd-analyze verify" || falha "systemd-analyze verify"
fi
if command -v lintian >/dev/null; then
  # Errors fail the check; the warnings kept are listed in docs/architecture.md.
  lintian --tag-display-limit 0 "$deb" > "$tmp/lintian" 2>&1 || true
  cat "$tmp/lintian"
  grep -q '^E: ' "$tmp/lintian" && falha "lintian acusou erros" || ok "lintian sem erros"
fi

# The unpacked program: version, help and one headless update run on a copy of the sample
# folder, with every path argument relative to the folder the command is typed in.
casa="$tmp/casa"
mkdir -p "$casa/dados" "$casa/config" "$casa/cache" "$casa/estado" "$casa/run" "$tmp/trabalho" "$tmp/tmp"
cp -r "$tmp/raiz/usr/share/lumivox/Exemplo" "$tmp/trabalho/loja"
chmod 0700 "$casa/run"
como=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$casa" "$tmp/trabalho" "$tmp/tmp"
  find /tmp /var/tmp /dev/shm -xdev -user nobody 2>/dev/null | sort > "$tmp/antes" || true
  como=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
rodar() {
  (cd "$tmp/trabalho" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$casa" \
    XDG_DATA_HOME="$casa/dados" XDG_CONFIG_HOME="$casa/config" XDG_CACHE_HOME="$casa/cache" \
    XDG_STATE_HOME="$casa/estado" XDG_RUNTIME_DIR="$casa/run" TMPDIR="$tmp/tmp" \
    "${como[@]}" "$tmp/raiz/usr/bin/lumivox" "$@")
}
saida="$(rodar --versao || true)"
if [ "$saida" = "v01.02.00" ] && [ "$versao" = "$(echo "${saida#v}" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 }')" ]; then
  ok "lumivox --versao ($saida, pacote $versao)"
else
  falha "lumivox --versao: \"$saida\", pacote $versao"
fi
ajuda="$(rodar --ajuda || true)"
echo "$ajuda" | grep -q "pasta-dados" || falha "--ajuda sem os comandos"
echo "$ajuda" | grep -qxF "  $casa/dados/lumivox" || falha "--ajuda não mostra a pasta do programa"
[ "$(echo "$ajuda" | LC_ALL=C.UTF-8 wc -L)" -le 80 ] || falha "--ajuda passa de 80 colunas"
[ "$(rodar --help)" = "$ajuda" ] && ok "lumivox --ajuda / --help" || falha "--help difere de --ajuda"
if rodar pasta-dados loja >/dev/null && rodar atualizar > "$tmp/atualizar" 2>&1 \
  && grep -q "Dados atualizados com sucesso." "$tmp/atualizar"; then
  ok "atualização sem janela na cópia do exemplo"
else
  cat "$tmp/atualizar" >&2 || true
  falha "atualização sem janela"
fi
programa="$casa/dados/lumivox"
for item in database/dbLumivox.db app.log pacote_multimidia_selecionado.zip selecionados/pacote_produto_dados.zip Exemplo/csv/produto.csv; do
  [ -e "$programa/$item" ] || falha "falta na pasta do programa: $item"
done
[ "$(cat "$tmp/trabalho/loja/csv/.version.txt" 2>/dev/null)" = v01.02.00 ] \
  || falha "a pasta de dados relativa não foi a do diretório do comando"
sobras="$(cd "$tmp/trabalho" && ls -A | grep -vx loja || true)"
[ -z "$sobras" ] && ok "nada gravado no diretório do comando" || falha "gravado no diretório do comando: $sobras"
if [ "$(id -u)" -eq 0 ]; then
  find /tmp /var/tmp /dev/shm -xdev -user nobody 2>/dev/null | sort > "$tmp/depois" || true
  novos="$(comm -13 "$tmp/antes" "$tmp/depois" | grep -v "^$tmp" || true)"
  [ -z "$novos" ] && ok "nada gravado fora de HOME, XDG e TMPDIR (executado como nobody)" \
    || falha "gravado fora das pastas temporárias: $novos"
fi

if [ "$falhas" -ne 0 ]; then
  echo "$falhas verificação(ões) do pacote falharam" >&2
  exit 1
fi
echo "Pacote verificado: $deb"
