#!/usr/bin/env bash
# Sets up, builds, and generates the cursor set in out/ with its contact
# sheet. The default sprites are written (by cursors-starter) only when
# out/images/ does not exist yet; an artist's edits there are kept, and every
# run draws the set anew from what is there. Nothing is ever deleted.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="cursors cursors-starter cursors-sheet" "$root/scripts/build.sh" "$root/build"
out="$root/out"
if [ -e "$out/images" ]; then
    echo "Sprites: $out/images, as they are (remove that folder to start again from the default sprites)"
else
    "$root/build/cursors-starter" "$out" > /dev/null
    echo "Sprites: the default set, written into $out/images"
fi
"$root/build/cursors" -C "$out"
"$root/build/cursors-sheet" "$out"
echo "Output: $out ($(ls "$out" | grep -c '\.tga$') images, cursors.gaf.txt, the contact sheet cursors-sheet.png and the preview page cursors-preview.html (open it in a browser); source sprites in $out/images)"
