#!/usr/bin/env bash
# Sets up, builds, generates the cursor set from the default sprites in out/
# and draws its contact sheet.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="cursors make-sprites cursors-sheet" "$root/scripts/build.sh" "$root/build"
out="$root/out"
rm -rf "$out"
mkdir -p "$out"
"$root/build/make-sprites" "$out"
(cd "$out" && "$root/build/cursors")
"$root/build/cursors-sheet" "$out"
echo "Output: $out ($(ls "$out" | grep -c '\.tga$') images, cursors.gaf.txt, and the contact sheet cursors-sheet.png; source sprites in $out/images)"
