#!/usr/bin/env bash
# The ABI of libzuzizi.so against the baseline of the last release, abi/libzuzizi-<version>.abi.
#
#   scripts/abi.sh check                    builds the preset abi (release code with debug
#                                           information) and compares its library with the baseline
#   scripts/abi.sh baseline <commit> [--node NAME]
#                                           replaces the baseline by the ABI of <commit>, built the
#                                           same way; --node names the anonymous version node of
#                                           a commit whose map has none (0.1.0's: ZUZIZI_0)
#
# The check fails on an incompatible change: a removed export, an export moved to another version
# node, or a changed signature, struct layout or callback type reachable from an export. Added
# exports pass and are listed. Only the public headers' declarations count.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# One set of options for the baseline and the check: only what the exports reach from the public
# headers, without paths or line numbers, which change with every edit.
abi_dump() { # <library> <output> <header directory>...
    local library=$1 output=$2
    shift 2
    local headers=()
    for directory in "$@"; do headers+=(--headers-dir "$directory"); done
    abidw "${headers[@]}" --drop-private-types --exported-interfaces-only --no-corpus-path \
        --no-comp-dir-path --no-show-locs --short-locs --drop-undefined-syms --out-file "$output" "$library"
}

baseline_file() {
    local found=(abi/libzuzizi-*.abi)
    if [ ${#found[@]} -ne 1 ] || [ ! -f "${found[0]}" ]; then
        echo "abi/ must hold exactly one libzuzizi-<version>.abi baseline" >&2
        exit 1
    fi
    echo "${found[0]}"
}

check() {
    local baseline current=build/abi/libzuzizi.abi
    baseline=$(baseline_file)
    cmake --preset abi >/dev/null
    cmake --build --preset abi -j "${JOBS:-$(nproc)}"
    abi_dump build/abi/src/libzuzizi.so "$current" include/zuzizi build/abi/include/zuzizi
    echo "== ABI of build/abi/src/libzuzizi.so against $baseline"
    # Without the additions, any difference left is an incompatible one.
    local report
    if ! report=$(abidiff --no-added-syms "$baseline" "$current"); then
        echo "$report"
        echo "ABI check FAILED: the change above breaks hosts built against $baseline" >&2
        exit 1
    fi
    # abidiff exits with 4 when it found changes, additions included.
    abidiff "$baseline" "$current" || [ $? -eq 4 ]
    echo "ABI check passed: compatible with $baseline"
}

baseline() {
    local commit=${1:?usage: scripts/abi.sh baseline <commit> [--node NAME]} node=""
    shift
    if [ "${1:-}" = --node ]; then node=${2:?--node needs a name}; fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/src"
    git archive "$commit" | tar -x -C "$work/src"
    if ! grep -Eq '^[A-Za-z_][A-Za-z0-9_.]* *\{' "$work/src/cmake/exports.map"; then
        if [ -z "$node" ]; then
            echo "the map of $commit has no version node: give --node NAME" >&2
            exit 1
        fi
        sed -i "s/^{/$node {/" "$work/src/cmake/exports.map"
    fi
    cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZUZIZI_BUILD_TESTS=OFF -DZUZIZI_BUILD_TOOLS=OFF -DZUZIZI_BUILD_EXAMPLES=OFF >/dev/null
    cmake --build "$work/build" --target zuzizi -j "${JOBS:-$(nproc)}"
    local version
    version=$(sed -n 's/^project(zuzizi VERSION \([0-9.]*\).*/\1/p' "$work/src/CMakeLists.txt")
    local headers=("$work/src/include/zuzizi")
    if [ -d "$work/build/include/zuzizi" ]; then headers+=("$work/build/include/zuzizi"); fi
    rm -f abi/libzuzizi-*.abi
    mkdir -p abi
    abi_dump "$work/build/src/libzuzizi.so" "$root/abi/libzuzizi-$version.abi" "${headers[@]}"
    echo "abi/libzuzizi-$version.abi: the ABI of $commit"
}

case "${1:-}" in
    check) check ;;
    baseline) shift; baseline "$@" ;;
    *) echo "usage: scripts/abi.sh check | baseline <commit> [--node NAME]" >&2; exit 2 ;;
esac
