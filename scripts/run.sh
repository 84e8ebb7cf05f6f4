#!/usr/bin/env bash
# Sets up what building and running needs, builds the three programs and
# their manual pages (all that `cmake --install build` puts in place), and
# makes the cursor set in out/ with its contact sheet and preview page. The
# default sprites are written (by cursors-starter) only when out/images/
# does not exist yet; an artist's edits there are kept, and every run draws
# the set anew from what is there. Nothing is ever deleted.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="cursors cursors-starter cursors-sheet man-pages package-docs" "$root/scripts/build.sh" "$root/build" -DCURSORS_TESTS=OFF
out="$root/out"
if [ -e "$out/images" ]; then
    echo "Sprites: $out/images, as they are (remove that folder to start again from the default sprites)"
else
    "$root/build/cursors-starter" "$out" > /dev/null
    echo "Sprites: the default set, written into $out/images"
fi
"$root/build/cursors" -C "$out"
"$root/build/cursors-sheet" "$out"
echo "Output: $out: the frames of the 15 animated cursors and cursors.gaf.txt, the contact sheet cursors-sheet.png and the preview page cursors-preview.html (open it in a browser)"
echo "Next: ./scripts/install.sh puts cursors, cursors-starter and cursors-sheet in ~/.local/bin (or $root/build/cursors, ... as they are);"
echo "      cursors-starter my-set writes a set of your own to edit; cursors -C my-set draws it; cursors-sheet my-set shows it."
