#!/usr/bin/env bash
# scripts/run.sh, run twice on out/, keeps what the artist made there: an
# edited sprite, an edited static image and a file of their own stay as they
# are, and the second run draws the set from the edited sprite. A build that
# fails is named with its log under build-logs/ and the log's last lines, and
# nothing is drawn.
# Runs the real run.sh in a stand-in tree whose set-up and build do nothing
# and whose build/ is BUILD_DIR. Usage: run_sh_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "run_sh_test: $*" >&2; exit 1; }

root="$work/root"
mkdir -p "$root/scripts"
cp "$source/scripts/run.sh" "$source/scripts/steps.sh" "$root/scripts/"
printf '#!/bin/sh\n' > "$root/scripts/setup.sh"
printf '#!/bin/sh\n' > "$root/scripts/build.sh"
chmod +x "$root/scripts/"*.sh
ln -s "$build" "$root/build"
out="$root/out"

# A build that fails: its output in the log, its end shown, nothing drawn.
printf '#!/bin/sh\nseq 1 40 | sed "s/^/compiler line /"\necho "starter.cpp:12: error: the last word"\nexit 2\n' \
    > "$root/scripts/build.sh"
! env -u DISPLAY "$root/scripts/run.sh" > "$work/failed.out" 2> "$work/failed.err" || fail "run.sh passes a failed build"
grep -q "^run.sh: the build failed; all it printed is in $root/build-logs/run.log" "$work/failed.err" ||
    { cat "$work/failed.err"; fail "a failed build does not name its log"; }
grep -q "starter.cpp:12: error: the last word" "$work/failed.err" || fail "a failed build does not show the log's last lines"
! grep -q "compiler line 1$" "$work/failed.err" || fail "a failed build shows the whole log"
grep -q "compiler line 1$" "$root/build-logs/run.log" || fail "the failed build's output is not in its log"
[ ! -e "$out" ] || fail "a failed build still drew a set"
printf '#!/bin/sh\n' > "$root/scripts/build.sh"

env -u DISPLAY "$root/scripts/run.sh" > "$work/first.log" 2>&1 || { cat "$work/first.log"; fail "first run failed"; }
(cd "$out" && sha256sum --quiet --strict -c "$source/tests/data/default_run.sha256") || fail "first run: not the default set"
[ -s "$out/cursors-sheet.png" ] || fail "first run: no contact sheet"

# The artist's edits.
cp "$out/images/carre.tga" "$out/images/circle.tga"
cp "$out/cursorred0.tga" "$out/cursorgrn0.tga"
echo "my notes" > "$out/notes.txt"
cp -a "$out" "$work/edited"

env -u DISPLAY "$root/scripts/run.sh" > "$work/second.log" 2>&1 || { cat "$work/second.log"; fail "second run failed"; }
for file in images/circle.tga images/carre.tga cursorgrn0.tga notes.txt; do
    cmp -s "$out/$file" "$work/edited/$file" || fail "second run changed $file"
done
[ "$(ls "$out/images" | wc -l)" = 22 ] || fail "second run changed the number of sprites"
# The same set as a run of its own on the edited sprites.
(cd "$work/edited" && env -u DISPLAY "$build/cursors" --quiet)
for file in "$work/edited"/*.tga "$work/edited/cursors.gaf.txt"; do
    cmp -s "$file" "$out/$(basename "$file")" || fail "second run: $(basename "$file") differs from a run on the edited set"
done
(cd "$out" && ! sha256sum --quiet --strict -c "$source/tests/data/default_run.sha256" > /dev/null 2>&1) ||
    fail "second run: still the default set's bytes, not drawn from the edited circle"
grep -q "as they are" "$work/second.log" || fail "second run: no word that the sprites were kept"
echo "run.sh keeps the artist's files and draws from them"
