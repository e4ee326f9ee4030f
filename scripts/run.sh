#!/usr/bin/env bash
# Installs the dependencies, builds Lumivox and starts it from the build folder, where the
# sample data folder "Exemplo" sits beside the executable. Extra arguments go to Lumivox.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/install-deps.sh"
cmake -S "$raiz" -B "$raiz/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVOX_TESTS=OFF
cmake --build "$raiz/build" -j"$(nproc)"
cd "$raiz/build"
exec ./Lumivox "$@"
