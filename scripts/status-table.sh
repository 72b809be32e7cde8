#!/usr/bin/env bash
# Writes the README's status table from src/api/status_texts.def, the source of qvGetStatusText.
# With --check README, fails when the table between the README's markers differs from it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

table() {
    echo "| Code | Name | Text |"
    echo "|---:|---|---|"
    sed -n 's/^ZUZIZI_STATUS(\([0-9]*\), \([A-Z_0-9]*\), "\(.*\)")$/| \1 | `\2` | \3 |/p' \
        "$root/src/api/status_texts.def" | sed 's/\\"/"/g'
}

if [ "${1:-}" = "--check" ]; then
    readme="${2:?README path}"
    diff <(table) <(sed -n '/<!-- status-table:begin -->/,/<!-- status-table:end -->/p' "$readme" |
                    sed '1d;$d') ||
        { echo "README status table is stale: run scripts/status-table.sh" >&2; exit 1; }
else
    table
fi
