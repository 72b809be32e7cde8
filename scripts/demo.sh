#!/usr/bin/env bash
# Builds the command-line calculator and evaluates an example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target zuzizi-calc
build/release/tools/zuzizi-calc -f 'f(x,y) = x^2 + y' -c 'c = 2*PI' \
    'a = 2; b = a^2 + sin(30); r = f(3, 1) + c; i = sin$(0, 180); d = sin'"'"'(0)'
