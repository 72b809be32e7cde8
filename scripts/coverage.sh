#!/usr/bin/env bash
# Builds the coverage preset, runs the whole suite once and reports line and branch coverage of
# the library's own sources (src/; tests, generated parser tables and system headers left out),
# from the tests and the replay of the fuzz corpora.
# Extra arguments go to llvm-cov report, e.g. -show-functions.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/coverage
profiles=$build/profiles
cmake --preset coverage >/dev/null
cmake --build --preset coverage -j "$(nproc)"
rm -rf "$profiles"
mkdir -p "$profiles"
# One profile per process and binary (%p-%m), so that concurrent tests never share a file.
LLVM_PROFILE_FILE="$PWD/$profiles/%p-%m.profraw" ctest --test-dir "$build" -j "$(nproc)" \
    --output-on-failure || echo "coverage: some tests failed; the figures below still count"
# The fuzz programs replay every committed corpus, one input per run.
for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    LLVM_PROFILE_FILE="$PWD/$profiles/%p-%m.profraw" "$build/fuzz/fuzz_$target" \
        "$corpus"* >/dev/null 2>&1 || echo "coverage: fuzz_$target failed on its corpus"
done
llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$build/zuzizi.profdata"
objects=()
while IFS= read -r program; do
    objects+=(-object "$program")
done < <(find "$build/tests" "$build/tools" "$build/examples" "$build/fuzz" -maxdepth 2 -type f -perm -u+x ! -name '*.so*' 2>/dev/null)
llvm-cov-14 report "$build/src/libzuzizi.so" "${objects[@]}" -instr-profile="$build/zuzizi.profdata" \
    -ignore-filename-regex='(^|/)(tests|build|usr)/' "$@" "$PWD/src"
