#!/usr/bin/env bash
# The demo installs only what the calculator's build needs: install-deps.sh's calculator list is
# the compiler, CMake, Bison and libedit; demo.sh asks for that list and configures the demo
# preset, whose configuration succeeds with every test, benchmark and documentation package
# hidden from CMake.
#   check_demo.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work_dir=$2
rm -rf "$work_dir"
mkdir -p "$work_dir"

listed=$(bash "$source_dir/scripts/install-deps.sh" --list --calculator | sort | tr '\n' ' ')
expected="bison cmake g++ libedit-dev make "
if [ "$listed" != "$expected" ]; then
    echo "install-deps.sh --calculator lists '$listed' instead of '$expected'" >&2
    exit 1
fi
if ! grep -qx 'scripts/install-deps.sh --calculator' "$source_dir/scripts/demo.sh" ||
   ! grep -q 'cmake --preset demo' "$source_dir/scripts/demo.sh"; then
    echo "demo.sh does not install the calculator's list and configure the demo preset" >&2
    exit 1
fi
# The demo preset's settings, in a scratch build directory.
cmake -S "$source_dir" -B "$work_dir/build" -DCMAKE_BUILD_TYPE=Release \
    -DZUZIZI_BUILD_TESTS=OFF -DZUZIZI_BUILD_EXAMPLES=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Doxygen=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON >/dev/null
preset=$(python3 -c '
import json, sys
presets = {p["name"]: p for p in json.load(open(sys.argv[1]))["configurePresets"]}
print(presets["demo"]["cacheVariables"].get("ZUZIZI_BUILD_TESTS"))' "$source_dir/CMakePresets.json")
if [ "$preset" != OFF ]; then
    echo "the demo preset builds the tests" >&2
    exit 1
fi
echo "the demo needs: $listed"
