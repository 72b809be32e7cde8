#!/usr/bin/env bash
# Builds and runs every test: release (with the ABI check against the last release),
# AddressSanitizer + UBSan, and ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/locales.sh
export ZUZIZI_REQUIRE_LOCALES=1
export ZUZIZI_REQUIRE_NUMPY=1
jobs=$(nproc)
for preset in release asan-ubsan tsan; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
    if [ "$preset" = release ]; then
        echo "== API reference"
        cmake --build --preset release --target doc
        echo "== ABI"
        scripts/abi.sh check
    fi
done
scripts/fuzz.sh
