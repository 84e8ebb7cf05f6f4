#!/usr/bin/env bash
# Redraws the pictures of the README's source guide, docs/sources/ and
# docs/static/, from the project's default sprites.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --tests
TARGETS="cursors-starter guide-pictures" "$root/scripts/build.sh" "$root/build"
set_dir="$(mktemp -d)"
trap 'rm -rf "$set_dir"' EXIT
"$root/build/cursors-starter" "$set_dir/set" > /dev/null
"$root/build/guide-pictures" "$set_dir/set" "$root/docs"
echo "Pictures drawn into $root/docs/sources and $root/docs/static"
