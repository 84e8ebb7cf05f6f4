#!/usr/bin/env bash
# Sets up, builds, and generates the cursor set from the default sprites in out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="cursors make-sprites" "$root/scripts/build.sh" "$root/build"
out="$root/out"
rm -rf "$out"
mkdir -p "$out"
"$root/build/make-sprites" "$out"
(cd "$out" && "$root/build/cursors")
echo "Output: $out ($(ls "$out" | grep -c '\.tga$') images and cursors.gaf.txt; source sprites in $out/images)"
