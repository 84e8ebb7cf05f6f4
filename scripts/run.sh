#!/usr/bin/env bash
# Sets up what building and running needs, builds the three programs and
# their manual pages (all that `cmake --install build` puts in place), and
# makes the cursor set in out/ with its contact sheet and preview page. The
# default sprites are written (by cursors-starter) only when out/images/
# does not exist yet; an artist's edits there are kept, and every run draws
# the set anew from what is there. Nothing is ever deleted.
# What the set-up and the build print goes to build-logs/run.log (named, with
# its last lines, when they fail); the run itself prints a few lines: what
# was installed, built and written, and what to do next.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
log="$root/build-logs/run.log"
# quoted, start_log, logged_step, installed_by_setup
# shellcheck source=steps.sh
. "$root/scripts/steps.sh"
start_log
logged_step "the set-up (scripts/setup.sh)" "$root/scripts/setup.sh"
installed="$(installed_by_setup)"
echo "Set-up: ${installed:+installed $installed}${installed:-all that building needs was there}"
logged_step "the build" env TARGETS="cursors cursors-starter cursors-sheet man-pages package-docs" \
    "$root/scripts/build.sh" "$root/build" -DCURSORS_TESTS=OFF
echo "Built: cursors, cursors-starter, cursors-sheet and their manual pages in $root/build (its log: build-logs/run.log)"
out="$root/out"
if [ -e "$out/images" ]; then
    echo "Sprites: $out/images, as they are (remove that folder to start again from the default sprites)"
else
    "$root/build/cursors-starter" "$out" > /dev/null
    echo "Sprites: the default set, written into $out/images"
fi
# Each says what it wrote, in one line.
"$root/build/cursors" -C "$out"
"$root/build/cursors-sheet" "$out"
echo "Next: xdg-open $(quoted "$out/cursors-preview.html")   (the preview page, in your browser)"
echo "      $(quoted "$root/scripts/install.sh")   (puts cursors, cursors-starter and cursors-sheet in ~/.local/bin)"
echo "      cursors-starter my-set && cursors --watch -C my-set   (a set of your own, drawn again on every save)"
