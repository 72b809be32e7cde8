#!/usr/bin/env bash
# Checks the floors of src/: every include names a file of its own floor or of one below it, and
# no modules (a .h with its .cpp) include each other, directly or around a circle.
# Usage: scripts/check-floors.sh [src directory]. Lists each offence and exits 1 when there is one.
set -euo pipefail
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"

# Floors, top to bottom; builtins and convert share a floor.
rank() {
    case "$1" in
        api) echo 7 ;;
        evaluation) echo 6 ;;
        calculus) echo 5 ;;
        language) echo 4 ;;
        workspace) echo 3 ;;
        builtins | convert) echo 2 ;;
        base) echo 1 ;;
        *) echo 0 ;;
    esac
}

failed=0
edges="$(mktemp)"
trap 'rm -f "$edges"' EXIT

while IFS= read -r file; do
    relative="${file#"$src"/}"
    floor="${relative%%/*}"
    module="${relative%.*}"
    own="$(rank "$floor")"
    if [ "$own" = 0 ]; then
        echo "$relative: not on any floor" >&2
        failed=1
        continue
    fi
    while IFS= read -r included; do
        target="${included%%/*}"
        # The public header sits above every floor: only the exports may include it.
        if [ "$target" = zuzizi ]; then
            if [ "$floor" != api ]; then
                echo "$relative: includes $included (only src/api may)" >&2
                failed=1
            fi
            continue
        fi
        theirs="$(rank "$target")"
        [ "$theirs" = 0 ] && continue  # generated files of the build tree, e.g. the parser's
        if [ "$theirs" -gt "$own" ]; then
            echo "$relative: includes $included, a floor above $floor" >&2
            failed=1
        fi
        other="${included%.*}"
        [ "$other" != "$module" ] && echo "$module $other" >>"$edges"
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.yy' -o -name '*.def' \) |
         sort)

# tsort names the modules of a circle, when there is one.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.loop"; then
    echo "modules that include each other:" >&2
    sed 's/^tsort: -: input contains a loop:$/  a circle:/; s/^tsort: /    /' "$edges.loop" >&2
    failed=1
fi
rm -f "$edges.loop"

if [ "$failed" = 0 ]; then
    echo "floors ok: no include goes up a floor, no modules include each other"
fi
exit "$failed"
