#!/usr/bin/env bash
# A new user's first hour, from a copy of the tree with no build in it:
# run.sh makes the default set and builds all that install puts in place,
# `cmake --install` then works, install.sh installs under a prefix and says
# how to put it on PATH, and the installed programs make a set of one's own
# with the pinned bytes, its sheet and its page, and a watching run redraws
# an edit and serves it on its live page.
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
# A few lines: what was set up, built and written, and the next steps; the
# compiler's progress only in the build's log.
for line in "^Set-up: " "^Built: cursors, cursors-starter, cursors-sheet and their manual pages in $tree/build" \
    "^cursors: $tree/out: 15 animated cursors" "^cursors-sheet: $tree/out/cursors-sheet.png" \
    "^Next: .*cursors-preview.html" "install.sh"; do
    grep -q "$line" "$work/run.log" || { cat "$work/run.log"; fail "run.sh prints no line like \"$line\""; }
done
[ "$(wc -l < "$work/run.log")" -le 10 ] || { cat "$work/run.log"; fail "run.sh prints more than 10 lines"; }
! grep -q "Building CXX" "$work/run.log" || fail "run.sh prints the compiler's progress"
grep -q "Building CXX" "$tree/build-logs/run.log" || fail "the build's progress is not in build-logs/run.log"

cmake --install "$tree/build" --prefix "$work/installed" > /dev/null || fail "cmake --install fails after run.sh"
for file in bin/cursors bin/cursors-starter bin/cursors-sheet share/man/man1/cursors.1.gz share/man/man1/cursors-starter.1.gz \
    share/man/man1/cursors-sheet.1.gz; do
    [ -s "$work/installed/$file" ] || fail "cmake --install after run.sh: no $file"
done

# A prefix whose name a shell must have quoted: the line install.sh prints,
# run as it is, puts the programs on the PATH of the next login shell.
prefix="$work/home/it's my/.local"
PATH=/usr/bin:/bin "$tree/scripts/install.sh" "$prefix" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "install.sh failed"; }
grep -qF "$prefix/bin is not on your PATH" "$work/install.log" || fail "install.sh does not say how to reach the programs"
! grep -q "Building CXX" "$work/install.log" || fail "install.sh prints the compiler's progress"
path_line="$(sed -n '/is not on your PATH: add it with/{n;p}' "$work/install.log")"
HOME="$work/home" sh -c "$path_line" || fail "the PATH line install.sh prints fails: $path_line"
[ "$(HOME="$work/home" PATH=/usr/bin:/bin sh -c '. ~/.profile && command -v cursors')" = "$prefix/bin/cursors" ] ||
    fail "the PATH line install.sh prints does not put $prefix/bin on PATH: $path_line"
PATH="$prefix/bin:/usr/bin:/bin" "$tree/scripts/install.sh" "$prefix" > "$work/again.log" 2>&1
! grep -q "not on your PATH" "$work/again.log" || fail "install.sh asks for PATH although the programs are on it"

cd "$work"
export PATH="$prefix/bin:$PATH"
cursors-starter my-set > "$work/starter.log"
grep -q "cursors --watch my-set" "$work/starter.log" || fail "cursors-starter does not name --watch"
env -u DISPLAY cursors my-set 2> /dev/null
(cd my-set && sha256sum --quiet --strict -c "$sums") || fail "installed cursors: not the pinned bytes"
cursors-sheet my-set
for file in cursors-sheet.png cursors-preview.html; do [ -s "my-set/$file" ] || fail "installed cursors-sheet wrote no $file"; done

# Watching: the live page's address, a line for the rerun an edit causes,
# and the edit's frames in the set the page is given.
fetch() { node -e 'fetch(process.argv[1]).then(r => r.text()).then(t => process.stdout.write(t), () => process.exit(1))' "$1"; }
env -u DISPLAY cursors --watch -C my-set > "$work/watch.out" 2> "$work/watch.err" &
watcher=$!
trap 'kill $watcher 2> /dev/null || true; rm -rf "$work"' EXIT
wait_for() { for _ in $(seq 300); do grep -q "$1" "$2" && return 0; sleep 0.1; done; return 1; }
wait_for "watching the sources" "$work/watch.out" || { cat "$work/watch.out" "$work/watch.err"; fail "cursors --watch did not start"; }
address="$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/watch.out")" || fail "cursors --watch gives no live page address"
page="$(fetch "$address")"
[[ "$page" == *"<html"* ]] || fail "the live page is not served"
before="$(fetch "${address}set.json")"
# An edit as an editor saves it: the colours of move_arrow inverted, written
# beside and renamed over it.
node -e '
const fs = require("fs");
const d = fs.readFileSync(process.argv[1]);
for (let i = 18 + d[0]; i + 3 < d.length; i += 4) if (d[i + 3]) for (let c = 0; c < 3; ++c) d[i + c] = 255 - d[i + c];
fs.writeFileSync(process.argv[2], d);' my-set/images/move_arrow.tga my-set/images/.saving.tga
mv my-set/images/.saving.tga my-set/images/move_arrow.tga
wait_for "redrawn in .* ms: cursormove, cursorpickup" "$work/watch.out" ||
    { cat "$work/watch.out" "$work/watch.err"; fail "no rerun line after an edit"; }
after="$(fetch "${address}set.json")"
[ -n "$after" ] && [ "$after" != "$before" ] || fail "the live page's set did not change with the edit"
kill -TERM $watcher
wait $watcher || fail "cursors --watch did not end cleanly on SIGTERM"
echo "first hour: run.sh, install, install.sh, the installed programs and a watched edit work"
