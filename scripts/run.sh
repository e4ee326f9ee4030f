#!/usr/bin/env bash
# Installs the dependencies, builds Lumivox and starts it from the build folder, where the
# sample data folder "Exemplo" sits beside the executable. Extra arguments go to Lumivox.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/install-deps.sh"
# Lets ccache reuse objects between clones of the repository in other folders.
export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=1
cmake -S "$raiz" -B "$raiz/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVOX_TESTS=OFF
cmake --build "$raiz/build" -j"$(nproc)"
cd "$raiz/build"
exec ./Lumivox "$@"
