#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for
# SECONDS seconds (default 60), or only the TARGETs named (fuzz.sh SECONDS
# fuzz_tga); fails on any crash, leak or sanitizer report.
# Findings are left as crash-*/leak-* files in the current folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
targets=("${@:2}")
((${#targets[@]})) || targets=(fuzz_tga fuzz_png fuzz_gaf fuzz_static_tga)
"$root/scripts/setup.sh" --tests
TARGETS="cursors cursors-starter make-seeds" "$root/scripts/build.sh" "$root/build"
CXX=clang++ TARGETS="fuzz_tga fuzz_png fuzz_gaf fuzz_static_tga" "$root/scripts/build.sh" "$root/build-fuzz" -DCURSORS_FUZZ=ON -DCURSORS_TESTS=OFF

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/tga-seeds" "$work/tga-corpus" "$work/png-seeds" "$work/png-corpus" \
         "$work/gaf-seeds" "$work/gaf-corpus" "$work/static_tga-seeds" "$work/static_tga-corpus"
"$root/build/make-seeds" "$work/seeds"
cp "$work/seeds/"*.tga "$work/tga-seeds/"
cp "$work/seeds/"*.png "$work/png-seeds/"
"$root/build/cursors-starter" "$work/run"
cp "$work/run/images/"*.tga "$work/tga-seeds/"
cp "$work/tga-seeds/"*.tga "$work/run/"*0.tga "$work/static_tga-seeds/"
(cd "$work/run" && "$root/build/cursors" 2> /dev/null)
cp "$work/run/cursors.gaf.txt" "$work/gaf-seeds/"

for target in "${targets[@]}"; do
    kind="${target#fuzz_}"
    echo "$target: ${seconds}s"
    "$root/build-fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "$work/$kind-corpus" "$work/$kind-seeds" 2>&1 | tail -12
done
