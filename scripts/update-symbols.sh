#!/usr/bin/env bash
# Keeps the record of the exports in step with a built library (default:
# build/release/src/libzuzizi.so):
# - cmake/exports.map: the names the library exports under the newest version node, the one with
#   the qv* wildcard, listed explicitly in that node;
# - cmake/debian/libzuzizi0.symbols: the Debian symbols file, written by dpkg-gensymbols from the
#   checked-in one, so that every symbol keeps the version that introduced it and a new one gets
#   the project version.
#
#   scripts/update-symbols.sh [--check] [LIBRARY]
#       --check    changes nothing and fails when either file differs from what it would write
#   scripts/update-symbols.sh --open-node NAME
#       at the start of a release: the newest node keeps its explicit names, and a new node NAME
#       (ZUZIZI_0.3, say), inheriting it, takes over the wildcard
set -euo pipefail
cd "$(dirname "$0")/.."
map=cmake/exports.map
symbols=cmake/debian/libzuzizi0.symbols

# The name of the node that holds the "qv*;" wildcard.
wildcard_node() {
    awk '/^[A-Za-z_][A-Za-z0-9_.]* *\{/ { node = $1 } /^ *qv\*;/ { print node; exit }' "$map"
}

# The map with the explicit names of node $1 replaced by those of file $2, one per line; the names
# stand between "global:" and the wildcard.
rewrite_node() {
    python3 - "$map" "$1" "$2" <<'EOF'
import re, sys
path, node, listing = sys.argv[1:]
names = sorted(line.strip() for line in open(listing, encoding="utf-8") if line.strip())
text = open(path, encoding="utf-8").read()
pattern = re.compile(r"(^%s \{\n  global:\n)(.*?)(^    qv\*;\n)" % re.escape(node), re.M | re.S)
if not pattern.search(text):
    sys.exit("%s: node %s lacks its global: line or its qv* wildcard" % (path, node))
listed = "".join("    %s;\n" % name for name in names)
sys.stdout.write(pattern.sub(lambda m: m.group(1) + listed + m.group(3), text, count=1))
EOF
}

open_node() {
    local new=$1 old
    old=$(wildcard_node)
    [ -n "$old" ] || { echo "$map has no qv* wildcard" >&2; exit 1; }
    python3 - "$map" "$old" "$new" <<'EOF'
import re, sys
path, old, new = sys.argv[1:]
text = open(path, encoding="utf-8").read()
text = re.sub(r"^    qv\*;\n", "", text, count=1, flags=re.M)
text = text.rstrip("\n") + "\n\n%s {\n  global:\n    qv*;\n} %s;\n" % (new, old)
open(path, "w", encoding="utf-8").write(text)
EOF
    echo "$map: $new takes the new exports; $old keeps its names"
}

check=false
case "${1:-}" in
    --check) check=true; shift ;;
    --open-node) open_node "${2:?--open-node needs a node name}"; exit 0 ;;
esac
library=${1:-build/release/src/libzuzizi.so}
[ -f "$library" ] || { echo "no library at $library: build it first" >&2; exit 1; }
library=$(realpath "$library")
version=$(sed -n 's/^project(zuzizi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
node=$(wildcard_node)
[ -n "$node" ] || { echo "$map has no qv* wildcard" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nm -D --defined-only "$library" |
    sed -n "s/^[0-9a-f]* [A-Za-z] \(qv[A-Za-z0-9_]*\)@@${node//./\\.}\$/\1/p" >"$work/names"
rewrite_node "$node" "$work/names" >"$work/exports.map"
# dpkg-gensymbols fails when a symbol of the reference file has disappeared; any other difference
# is written out.
reference=()
if [ -f "$symbols" ]; then reference=(-I"$PWD/$symbols"); fi
(cd "$work" && dpkg-gensymbols -q -plibzuzizi0 -v"$version" -e"$library" "${reference[@]}" \
    -O"$work/symbols") || {
    echo "an export of $symbols is gone from $library: exports are never removed" >&2
    exit 1
}

if $check; then
    status=0
    for pair in "$map:$work/exports.map" "$symbols:$work/symbols"; do
        if ! diff -u "${pair%%:*}" "${pair#*:}"; then
            echo "${pair%%:*} does not match $library" >&2
            status=1
        fi
    done
    if [ $status -ne 0 ]; then
        echo "an export changed without its record: run scripts/update-symbols.sh" >&2
    fi
    exit $status
fi
cp "$work/exports.map" "$map"
cp "$work/symbols" "$symbols"
echo "$map ($node) and $symbols follow $library"
