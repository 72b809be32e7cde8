#!/usr/bin/env bash
# Builds the command-line calculator and evaluates an example: prints "a = 2" and "b = 4.5".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target zuzizi_cli
build/release/tools/zuzizi 'a = 2; b = a^2 + sin(30)'
