#!/usr/bin/env bash
# A new user's first hour, from a copy of the tree with no build in it:
# run.sh makes the default set and builds all that install puts in place,
# `cmake --install` then works, install.sh installs under a prefix and says
# how to put it on PATH, and the installed programs make a set of one's own
# with the pinned bytes, its sheet and its page.
# Usage: first_hour_test.sh SOURCE_DIR
set -euo pipefail
source="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "first_hour_test: $*" >&2; exit 1; }
sums="$source/tests/data/default_run.sha256"

tree="$work/tree"
mkdir -p "$tree"
(cd "$source" && git ls-files -z | tar --null -T - -cf -) | tar -C "$tree" -xf -
[ ! -e "$tree/build" ] || fail "the copy has a build folder"

env -u DISPLAY "$tree/scripts/run.sh" > "$work/run.log" 2>&1 || { cat "$work/run.log"; fail "run.sh failed"; }
(cd "$tree/out" && sha256sum --quiet --strict -c "$sums") || fail "run.sh: not the default set's bytes"
for file in cursors-sheet.png cursors-preview.html; do [ -s "$tree/out/$file" ] || fail "run.sh wrote no $file"; done
grep -q "install.sh" "$work/run.log" || fail "run.sh does not name the next step"

cmake --install "$tree/build" --prefix "$work/installed" > /dev/null || fail "cmake --install fails after run.sh"
for file in bin/cursors bin/cursors-starter bin/cursors-sheet share/man/man1/cursors.1.gz share/man/man1/cursors-starter.1.gz \
    share/man/man1/cursors-sheet.1.gz; do
    [ -s "$work/installed/$file" ] || fail "cmake --install after run.sh: no $file"
done

prefix="$work/home/.local"
PATH=/usr/bin:/bin "$tree/scripts/install.sh" "$prefix" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "install.sh failed"; }
grep -q "$prefix/bin is not on your PATH" "$work/install.log" || fail "install.sh does not say how to reach the programs"
PATH="$prefix/bin:/usr/bin:/bin" "$tree/scripts/install.sh" "$prefix" > "$work/again.log" 2>&1
! grep -q "not on your PATH" "$work/again.log" || fail "install.sh asks for PATH although the programs are on it"

cd "$work"
export PATH="$prefix/bin:$PATH"
cursors-starter my-set > /dev/null
env -u DISPLAY cursors -C my-set 2> /dev/null
(cd my-set && sha256sum --quiet --strict -c "$sums") || fail "installed cursors: not the pinned bytes"
cursors-sheet my-set
for file in cursors-sheet.png cursors-preview.html; do [ -s "my-set/$file" ] || fail "installed cursors-sheet wrote no $file"; done
echo "first hour: run.sh, install, install.sh and the installed programs work"
