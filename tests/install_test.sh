#!/usr/bin/env bash
# cmake --install to a fresh prefix gives working programs and their manual
# pages: the installed starter and generator make the default set's pinned
# bytes, the sheet draws it, and each page names every option its program's
# --help lists. Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
for program in cursors cursors-starter cursors-sheet; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    page="$prefix/share/man/man1/$program.1.gz"
    [ -f "$page" ] || fail "share/man/man1/$program.1.gz is not installed"
    zcat "$page" > "$work/$program.1"
    grep -q "^\.TH \"*$(echo "$program" | tr a-z A-Z)" "$work/$program.1" || fail "$program.1 has no title line"
    # The page's text with the roff escapes of - and of fonts taken out.
    sed 's/\\-/-/g; s/\\f[BIRP]//g; s/\\f\[[A-Z]*\]//g' "$work/$program.1" > "$work/$program.txt"
    for option in $("$prefix/bin/$program" --help | grep -oE '^ +(-[a-zA-Z]|--[a-z-]+)'); do
        grep -q -e "$option" "$work/$program.txt" || fail "$program.1 does not name $option"
    done
done
cd "$work"
"$prefix/bin/cursors-starter" set > /dev/null
env -u DISPLAY "$prefix/bin/cursors" -C set
(cd set && sha256sum --quiet --strict -c "$source/tests/data/default_run.sha256") || fail "installed cursors: not the pinned bytes"
"$prefix/bin/cursors-sheet" set
[ -s set/cursors-sheet.png ] || fail "installed cursors-sheet wrote no sheet"
echo "installed programs and manual pages work"
