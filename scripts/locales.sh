#!/usr/bin/env bash
# Generates the locales the number-text tests run under (decimal comma, Latin-1, Turkish casing);
# needs root and the locales package. Locales already present are left alone.
set -euo pipefail
locales=("de_DE UTF-8 de_DE.UTF-8" "de_DE ISO-8859-1 de_DE.ISO-8859-1" "tr_TR UTF-8 tr_TR.UTF-8")
run() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
present=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | tr -d '-')
for entry in "${locales[@]}"; do
    read -r source charmap name <<<"$entry"
    normalised=$(echo "$name" | tr '[:upper:]' '[:lower:]' | tr -d '-')
    if grep -qxF "$normalised" <<<"$present"; then continue; fi
    echo "generating $name"
    run localedef -i "$source" -f "$charmap" "$name"
done
