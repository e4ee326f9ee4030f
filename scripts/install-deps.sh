#!/usr/bin/env bash
# Installs the Debian 12 packages that build, run and test Lumivox. Safe to run again.
# With --pacote also what building and checking the Debian package needs.
set -euo pipefail
PACOTES=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n qt6-l10n-tools
  qt6-charts-dev libqt6opengl6-dev qcoro-qt6-dev
  libsqlite3-dev libminizip-dev zlib1g-dev libxlsxwriter-dev libjpeg62-turbo-dev
  fonts-material-design-icons-iconfont fonts-dejavu-core
  xvfb xauth x11-utils libx11-dev libxtst-dev imagemagick zip unzip librsvg2-bin curl
  # tools/camadas.py, the include layer check; scripts/verificar-formato.sh
  python3 clang-format
  # the package tests read the written ZIPs back with libzip
  libzip-dev
  # the server test of HTTP/1.0 keep-alive runs ab
  apache2-utils
  # the satisfaction count tests run in São Paulo time, with its skipped and repeated hours
  tzdata
  # process tests: strace sees the flushes before each rename; unshare mounts a small full
  # file system for the "no space left" cases
  strace util-linux
  # the optional feed to a chain's central database speaks libpq; the tests and bench/central
  # start a PostgreSQL server of their own (initdb, postgres, psql), never a system one
  libpq-dev postgresql
  # the window by keyboard and through a screen reader's eyes: key events, a D-Bus session and
  # the accessibility bus, read with pyatspi
  xdotool dbus at-spi2-core python3-pyatspi python3-gi gir1.2-atspi-2.0
  # fuzz/run.sh: the request parser under clang's libFuzzer
  clang libclang-rt-14-dev
)
if [ "${1:-}" = "--pacote" ]; then
  PACOTES+=(dpkg-dev desktop-file-utils appstream lintian man-db)
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
faltando=()
for p in "${PACOTES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltando+=("$p")
done
if [ "${#faltando[@]}" -eq 0 ]; then
  echo "Dependências já instaladas."
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
# Several builds may install at once; wait for the package lock instead of failing.
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${faltando[@]}"
