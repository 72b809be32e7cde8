#!/usr/bin/env bash
# Builds the command-line calculator and evaluates an example: prints "a = 2" and "b = 4.5".
# Installs only what the calculator's build needs (scripts/test.sh installs the rest).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --calculator
cmake --preset demo >/dev/null
cmake --build --preset demo -j "$(nproc)" --target zuzizi_cli
build/demo/tools/zuzizi 'a = 2; b = a^2 + sin(30)'
