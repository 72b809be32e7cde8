#!/usr/bin/env bash
# Builds the Debian packages libzuzizi0, libzuzizi-dev and zuzizi into out/packages (or the
# directory given), from a release build installed under /usr with Debian's multiarch library
# directory, and checks them with lintian when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-out/packages}")
build=build/package
jobs=${JOBS:-4}
# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound at
# load), as dpkg-buildflags gives them to every package.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" \
    -DZUZIZI_BUILD_TESTS=OFF -DZUZIZI_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$out"/*.deb
fi
ls "$out"/*.deb
