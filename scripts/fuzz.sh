#!/usr/bin/env bash
# Builds the libFuzzer programs (preset fuzz), replays every committed corpus, then fuzzes each
# program for N seconds (first argument, default 60). Fails on any finding; its reproducer is kept
# under build/fuzz/findings/. The fuzzing works on a scratch copy, so the committed corpus stays
# as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(statements declarations convert exports language differential snapshot)
declare -A dictionaries=([statements]=statements [declarations]=declarations [convert]=convert
                         [exports]=statements [language]=statements
                         [differential]=differential [snapshot]=snapshot)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

programs=build/fuzz/fuzz
findings=build/fuzz/findings
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"
# Cycle messages go to the standard output; libFuzzer reports on the standard error.
common=(-timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1)

failed=0
for target in "${targets[@]}"; do
    echo "== replay $target"
    if ! "$programs/fuzz_$target" "${common[@]}" -runs=0 "fuzz/corpus/$target" \
            >"$scratch/replay-$target.log" 2>&1; then
        failed=1
        tail -n 60 "$scratch/replay-$target.log"
        echo "fuzz_$target: a corpus file fails" >&2
    fi
done
[ "$failed" -eq 0 ] || exit 1

for target in "${targets[@]}"; do
    echo "== fuzz $target for ${seconds} s"
    mkdir -p "$scratch/$target/corpus" "$scratch/$target/findings"
    cp -r "fuzz/corpus/$target/." "$scratch/$target/corpus/"
    if ! "$programs/fuzz_$target" "${common[@]}" -max_total_time="$seconds" \
            -dict="fuzz/${dictionaries[$target]}.dict" \
            -artifact_prefix="$scratch/$target/findings/" \
            "$scratch/$target/corpus" >"$scratch/$target/log" 2>&1; then
        failed=1
        cp -r "$scratch/$target/findings/." "$findings/"
        tail -n 60 "$scratch/$target/log"
        echo "fuzz_$target: finding kept in $findings" >&2
    else
        grep -E '^stat::number_of_executed_units|^Done' "$scratch/$target/log" || true
    fi
done
exit "$failed"
