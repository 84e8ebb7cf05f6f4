#!/usr/bin/env bash
# The README's source guide shows the default sprites as they are: a fresh
# guide-pictures run on a starter set gives docs/sources/ and docs/static/
# byte for byte (scripts/guide-pictures.sh redraws them).
# Usage: guide_pictures_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/cursors-starter" "$work/set" > /dev/null
"$build/guide-pictures" "$work/set" "$work/docs"
for folder in sources static; do
    diff -r "$source/docs/$folder" "$work/docs/$folder" ||
        { echo "guide_pictures_test: docs/$folder is out of date: run scripts/guide-pictures.sh" >&2; exit 1; }
done
