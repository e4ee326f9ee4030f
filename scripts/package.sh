#!/usr/bin/env bash
# Builds the Debian package build-pkg/lumivox_<versão>_<arquitetura>.deb: a release build
# (no sanitizers, no tests) with Debian's hardening flags, packed by CPack.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/install-deps.sh" --pacote
# Lets ccache reuse objects between clones of the repository in other folders.
export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=1
# Debian's flags (stack protector, fortify, relro and now, PIE) without -g: the package ships
# stripped binaries, and debug information only slows the build down.
# The paths in -ffile-prefix-map would make every clone miss the compiler cache.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS | sed -E 's/(^| )-g( |$)/ /')"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$raiz" -B "$raiz/build-pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_INSTALL_PREFIX=/usr -DLUMIVOX_TESTS=OFF
cmake --build "$raiz/build-pkg" -j"$(nproc)"
cd "$raiz/build-pkg"
rm -f lumivox_*.deb
cpack -G DEB
ls "$raiz"/build-pkg/lumivox_*.deb
