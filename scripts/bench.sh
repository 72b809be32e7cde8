#!/usr/bin/env bash
# Builds the benchmarks (with muparser and libmatheval for the comparison) and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh libmuparser-dev libmatheval-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
for program in build/bench/bench/*; do
    [ -x "$program" ] && [ -f "$program" ] && "$program" "$@"
done
