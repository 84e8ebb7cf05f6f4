#!/usr/bin/env bash
# Sets up, builds a release build in build-bench/ and prints the benchmarks:
# a headless run on the default sprites against its I/O floors (a program
# that only writes the same files: staged and renamed into place as a run
# commits, the same through the run's own file calls, and in place), the
# same for blue 16, 24, 32 and 64 rows high, runs that change little (on
# unchanged sources, after a change to move_arrow) beside a run into an
# empty folder, the window of the final moves, the start-up cost of a
# process, micro-benchmarks, and the live page of a watching run: from a
# save of a sprite to the open page showing it, the server's share of that,
# the watching process's memory over many reruns, and the live page's
# server under many tabs and many connections.
# ROUNDS (default 101) sets how many times each process is timed; SAVES
# (default 31) how many saves of each sprite are timed on the live page,
# RERUNS (default 200) how many reruns the memory is read after. With
# BASELINE_REV (a commit, e.g. f538a69), that commit's cursors is built in
# build-bench/baseline/ and its run into an empty folder alternates with
# this one's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
rounds="${ROUNDS:-101}"
saves="${SAVES:-31}"
reruns="${RERUNS:-200}"
"$root/scripts/setup.sh" --tests
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCURSORS_BENCH=ON -DCURSORS_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target cursors cursors-starter cursors-sheet bench-floor bench-compare \
    bench-stretch-blue bench-start-up bench-start-up-plain bench-micro live-page-test-server > /dev/null

# One case folder per height of blue (the default is 16 rows): run/ holds the sprites and a reference
# run's output, floor.pack that output's frame files and description, and
# floor/, staged/ and staged-early/ are where the floors rewrite them in place,
# staged, and staged through the run's own file calls.
work="$build/work"
rm -rf "$work"
mkdir -p "$work"
"$build/cursors-starter" "$work/sprites" > /dev/null
for height in 16 24 32 64; do
    case="$work/blue$height"
    mkdir -p "$case/floor" "$case/staged" "$case/staged-early" "$case/moves"
    cp -r "$work/sprites" "$case/run"
    [ "$height" = 16 ] ||
        "$build/bench-stretch-blue" "$work/sprites/images/blue.tga" "$case/run/images/blue.tga" "$height"
    (cd "$case/run" && env -u DISPLAY "$build/cursors" 2> /dev/null)
    comm -13 <(ls "$work/sprites") <(ls "$case/run") > "$case/outputs"
    "$build/bench-floor" pack "$case/run" "$case/floor.pack" > /dev/null
    (cd "$case/floor" && "$build/bench-floor" write "$case/floor.pack")
    (cd "$case/staged" && "$build/bench-floor" staged "$case/floor.pack")
    (cd "$case/staged-early" && "$build/bench-floor" staged-early "$case/floor.pack")
    # The floors must write exactly what the run writes.
    for file in "$case/floor"/* "$case/staged"/* "$case/staged-early"/*; do
        cmp -s "$file" "$case/run/$(basename "$file")" || { echo "floor differs from the run: $file" >&2; exit 1; }
    done
done

echo "== Run / floors, default sprites (blue 16 rows)"
"$build/bench-compare" floor "$rounds" "$build/cursors" "$build/bench-floor" "$work/blue16"
echo
echo "== Run / floors for heights of blue (teleport: 6 frames a row)"
echo "Up to 32 rows every teleport frame is as tall as the square, so the output"
echo "grows linearly with the height; at 64 rows the teleport frames are taller too."
"$build/bench-compare" floor "$(( (rounds + 1) / 2 ))" "$build/cursors" "$build/bench-floor" \
    "$work/blue16" "$work/blue24" "$work/blue32" "$work/blue64"
echo
# The issue's runs that change little, each beside its floor: empty/ is
# the default sprites, its outputs, record and staging folder removed before
# each run; unchanged/ holds a run's outputs and its record of the last
# commit, which each run there leaves as they are; in changed/ move_arrow is
# swapped before each run between the default and a copy stretched to 10
# rows, so that every run draws the move and pickup cursors again and
# rewrites their 32 frames and the description. The floors: the staged floor
# with early write-back into an emptied folder; reading the record and the
# sources and one lstat of every output; that and the staged floor of the
# 33 files the change rewrites.
rerun="$work/rerun"
mkdir -p "$rerun"
cp -r "$work/sprites" "$rerun/empty"
(cd "$rerun/empty" && env -u DISPLAY "$build/cursors" 2> /dev/null)
comm -13 <(ls "$work/sprites") <(ls "$rerun/empty") > "$rerun/outputs"
cp -a "$rerun/empty" "$rerun/unchanged"
cp -a "$rerun/empty" "$rerun/changed"
cp -a "$rerun/empty" "$rerun/changed-floor"
mkdir -p "$rerun/empty-floor"
# A rerun whose outputs are older than its record takes them as recorded.
for folder in unchanged changed; do
    (cd "$rerun/$folder" && xargs touch -d '-1 hour' < ../outputs && env -u DISPLAY "$build/cursors" 2> /dev/null)
done
cp "$work/sprites/images/move_arrow.tga" "$rerun/move_arrow.a.tga"
"$build/bench-stretch-blue" "$rerun/move_arrow.a.tga" "$rerun/move_arrow.b.tga" 10
swap_arrow="if cmp -s images/move_arrow.tga ../move_arrow.a.tga; then cp ../move_arrow.b.tga images/move_arrow.tga;
    else cp ../move_arrow.a.tga images/move_arrow.tga; fi"
baseline=()
if [ -n "${BASELINE_REV:-}" ]; then
    rm -rf "$build/baseline"
    mkdir -p "$build/baseline/source"
    git -C "$root" archive "$BASELINE_REV" | tar -x -C "$build/baseline/source"
    cmake -S "$build/baseline/source" -B "$build/baseline/build" -DCMAKE_BUILD_TYPE=Release -DCURSORS_TESTS=OFF > /dev/null
    cmake --build "$build/baseline/build" -j "$(nproc)" --target cursors > /dev/null
    cp -r "$work/sprites" "$rerun/empty-baseline"
    baseline=("into an empty folder, $BASELINE_REV" "$rerun/empty-baseline" "xargs rm -f < ../outputs"
        "$build/baseline/build/cursors")
fi
echo "== Runs that change little, beside a run into an empty folder and beside their floors (default sprites)"
echo "$(wc -l < "$rerun/outputs") outputs; the aims: unchanged at most 0.15, move_arrow changed at most 0.30;"
echo "into an empty folder no slower than before (with BASELINE_REV=f538a69)."
"$build/bench-compare" prepared "$rounds" \
    "into an empty folder" "$rerun/empty" "xargs rm -f < ../outputs && rm -f .cursors-last-commit" "$build/cursors" \
    "its floor: staged, early write-back" "$rerun/empty-floor" "find . -mindepth 1 -delete" \
    "$build/bench-floor staged-early $work/blue16/floor.pack" \
    "on unchanged sources" "$rerun/unchanged" "" "$build/cursors" \
    "its floor: the record, the sources, an lstat of each output" "$rerun/unchanged" "" \
    "$build/bench-floor look $work/blue16/floor.pack" \
    "after a change to move_arrow" "$rerun/changed" "$swap_arrow" "$build/cursors" \
    "its floor: that look, the 33 files staged" "$rerun/changed-floor" "" \
    "$build/bench-floor changed $work/blue16/floor.pack cursormove cursorpickup cursors.gaf.txt" \
    "${baseline[@]}"
echo
echo "== The window of the final moves (renames into place over an earlier set)"
for height in 16 32; do
    printf "blue%-4s " "$height"
    (cd "$work/blue$height/moves" && "$build/bench-floor" moves "$work/blue$height/floor.pack" "$rounds")
done
echo
echo "== Start-up of a process (median wall time)"
"$build/bench-compare" start-up "$rounds" "$work/blue16/run" \
    "$build/bench-start-up-plain" "$build/bench-start-up linked" "$build/bench-start-up display-less" \
    "$build/bench-start-up windowed-attempt" \
    "$build/bench-floor write $work/blue16/floor.pack" "$build/cursors --version" "$build/cursors"
echo
echo "== The contact sheet and the preview page beside the generator's run (default sprites)"
echo "Each is read as a ratio to the run (the first line); the aim is at most 1.00."
"$build/bench-compare" beside "$rounds" "$work/blue16/run" "$build/cursors" \
    "$build/cursors-sheet -o $work/bench-sheet.png" "$build/cursors-sheet -o $work/bench-page.html"
echo
echo "== The contact sheet beside the generator's run, blue 64 rows high (574 frames)"
"$build/bench-compare" beside "$(( (rounds + 1) / 2 ))" "$work/blue64/run" "$build/cursors" \
    "$build/cursors-sheet -o $work/bench-sheet64.png"
echo
echo "== Micro-benchmarks"
"$build/bench-micro" --benchmark_min_time=0.05 "$work/sprites"
echo
echo "== The live page of cursors --watch, a set made by cursors-starter (Chromium, headless)"
echo "From a save (a changed copy renamed over the sprite, two versions in turn) to the open page"
echo "showing the new frames; the aims: move_arrow median at most 20 ms, 95th percentile at most 30 ms;"
echo "carre (under twelve cursors) median at most 40 ms. Then the server's share alone (a stand-in of"
echo "the watching run publishes the set), and the watching process's resident memory, which must not"
echo "grow after the first 20 reruns (by more than 1 kB a rerun)."
(cd "$root/tests/browser" && node "$root/bench/live_page_latency.mjs" "$build/cursors" "$build/cursors-starter" \
    "$build/live-page-test-server" "$saves" "$reruns")
echo
echo "== The live page's server under many tabs and connections (Chromium, headless)"
echo "For 1, 10 and 50 tabs of one browser, the share of the tabs that show each publish of a changed"
echo "frame and the time to each; then GET / alone and with 200 idle streams and 24 slow clients open."
(cd "$root/tests/browser" && node "$root/bench/live_page_tabs.mjs" "$build/cursors" "$build/cursors-starter" \
    "$build/live-page-test-server" "$(( (saves + 1) / 2 ))" "$rounds")
