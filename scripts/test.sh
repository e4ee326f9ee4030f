#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, and runs the whole test suite.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/install-deps.sh"
# Lets ccache reuse objects between clones of the repository in other folders.
export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=1
cmake -S "$raiz" -B "$raiz/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLUMIVOX_SANITIZE=ON -DLUMIVOX_WERROR=ON -DLUMIVOX_TESTS=ON
cmake --build "$raiz/build-test" -j"$(nproc)"
cd "$raiz/build-test"
ctest --output-on-failure -j"$(nproc)"
