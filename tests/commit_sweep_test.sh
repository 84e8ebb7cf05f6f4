#!/usr/bin/env bash
# Kills a run at every step of its commit, of the roll-forward that finishes
# one, and of the undo of a move that failed (and of that undo's finishing),
# by system-call fault injection: strace stops the run with SIGKILL at the
# Nth call of each kind that changes the folder. After each kill:
#   - nothing outside the set folder, no source and no static image changed;
#   - cursors-sheet refuses the folder or it is one whole set, byte for byte;
#   - the next run (its sources broken, so that it does nothing but finish
#     what it found) leaves one whole set, byte for byte the earlier one or
#     a clean run's, and cursors-sheet then reads it.
# Usage: commit_sweep_test.sh BUILD_DIR [SOURCE_DIR]
# SWEEP_STRIDE=N tries every Nth step of each kind (1: every step).
set -euo pipefail
build="$(cd "$1" && pwd)"
stride="${SWEEP_STRIDE:-1}"
command -v strace > /dev/null || { echo "strace is not installed: skipped"; exit 77; }
work="$(mktemp -d)"
cleanup() {
    umount "$work/s/cursorpickup5.tga" "$work/s/cursorpickup20.tga" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
set_folder="$work/s"
kinds=(mkdir linkat rename unlink rmdir write)

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The folder's files but the staging folder, the record of the last commit
# (it names inodes and times, not the set's bytes) and the sheet's outputs,
# as one listing of paths and hashes.
outputs() {
    (cd "$1" && find . -path ./.cursors-staging -prune -o -path ./.cursors-last-commit -prune -o -type f -print |
        grep -v -e cursors-sheet.png -e cursors-preview.html |
        LC_ALL=C sort | xargs -d '\n' sha256sum)
}
sources() { (cd "$set_folder" && sha256sum images/* cursorgrn0.tga cursorselect0.tga pathicon0.tga cursornormal0.tga); }

# Lays the folder (keeping the folder itself: a record is bound to it) as
# the copy given.
lay() {
    find "$set_folder" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    cp -a "$1/." "$set_folder/"
}

break_source() { mv "$set_folder/images/carre.tga" "$work/carre.kept" && echo broken > "$set_folder/images/carre.tga"; }
mend_source() { mv "$work/carre.kept" "$set_folder/images/carre.tga"; }

# One whole set: the earlier one or the new one, byte for byte.
whole() {
    local now
    now="$(outputs "$set_folder")"
    [ "$now" = "$earlier_outputs" ] && echo earlier && return
    [ "$now" = "$new_outputs" ] && echo new && return
    echo mix
}

declare -A seen
# After a kill: the checks above; $1 names the point.
check_point() {
    local point="$1" sheet_status finish_status state
    [ "$(sources)" = "$earlier_sources" ] || fail "$point: a source or static image changed"
    [ "$(cat "$work/outside/victim")" = "the user's notes" ] || fail "$point: a file outside the set folder changed"
    [ "$(ls -A "$work/outside")" = victim ] || fail "$point: a file appeared outside the set folder"
    sheet_status=0
    "$build/cursors-sheet" --quiet -o "$work/outside-page.html" "$set_folder" 2> "$work/sheet.err" || sheet_status=$?
    rm -f "$work/outside-page.html"
    state="$(whole)"
    if [ "$sheet_status" != 1 ]; then
        [ "$state" != mix ] || fail "$point: cursors-sheet read a mix of two sets (status $sheet_status)"
    else
        grep -q "stopped while moving its files\|cannot tell whether" "$work/sheet.err" ||
            [ "$state" != mix ] || fail "$point: cursors-sheet: $(cat "$work/sheet.err")"
    fi
    break_source
    finish_status=0
    env -u DISPLAY "$build/cursors" --quiet -C "$set_folder" 2> "$work/finish.err" || finish_status=$?
    mend_source
    [ "$finish_status" = 1 ] || fail "$point: the finishing run ended $finish_status: $(cat "$work/finish.err")"
    state="$(whole)"
    [ "$state" != mix ] || fail "$point: the finishing run left a mix: $(cat "$work/finish.err")"
    [ ! -e "$set_folder/.cursors-staging" ] || fail "$point: the finishing run left its staging folder"
    sheet_status=0
    "$build/cursors-sheet" --quiet -o "$work/outside-page.html" "$set_folder" 2> "$work/sheet.err" || sheet_status=$?
    rm -f "$work/outside-page.html"
    [ "$sheet_status" = 0 ] || [ "$sheet_status" = 3 ] || fail "$point: cursors-sheet refused a whole set: $(cat "$work/sheet.err")"
    seen["$phase: $state"]=$((${seen["$phase: $state"]:-0} + 1))
}

# One run from state $1 under strace with the options given: over a
# mounted frame when mount_over names one, its sources broken when
# broken_sources is set.
traced_run() {
    lay "$1"
    shift
    [ -z "${mount_over:-}" ] || mount --bind "$work/mounted" "$set_folder/$mount_over"
    [ -z "${broken_sources:-}" ] || break_source
    # Under a shell of its own, which reports the kill to /dev/null.
    # LeakSanitizer cannot trace a process that strace traces.
    sh -c '"$@"; exit 0' strace strace -f -qq "$@" -e signal=none env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 "$build/cursors" --quiet -C "$set_folder" \
        > /dev/null 2>&1
    [ -z "${broken_sources:-}" ] || mend_source
    [ -z "${mount_over:-}" ] || umount "$set_folder/$mount_over"
}

# How many calls of each kind a run makes from the state given; sets counts.
declare -A counts
count_calls() {
    local kind
    traced_run "$1" -o "$work/trace" -e trace="$(IFS=,; echo "${kinds[*]}")"
    for kind in "${kinds[@]}"; do counts[$kind]=$(grep -c " $kind(" "$work/trace" || true); done
}

# Kills the run started from state $1 at each step of each kind.
sweep() {
    local from="$1" kind n
    count_calls "$from"
    for kind in "${kinds[@]}"; do
        for ((n = 1; n <= ${counts[$kind]}; n += stride)); do
            traced_run "$from" -o /dev/null -e trace="$kind" -e inject="$kind:signal=KILL:when=$n"
            check_point "$phase, $kind #$n"
            points=$((points + 1))
        done
        phase_points["$phase"]=$((${phase_points["$phase"]:-0} + (${counts[$kind]} + stride - 1) / stride))
    done
}
declare -A phase_points
points=0

# The earlier set: a run's output, two of its frames gone (so that the new
# set brings names of its own); the new one: the run on a changed sprite,
# which rewrites the move and pickup cursors and the description.
mkdir -p "$set_folder" outside
echo "the user's notes" > outside/victim
"$build/cursors-starter" "$set_folder" > /dev/null
env -u DISPLAY "$build/cursors" --quiet -C "$set_folder"
rm "$set_folder/cursormove3.tga" "$set_folder/cursorpickup7.tga"
cp "$set_folder/images/circle.tga" "$set_folder/images/move_arrow.tga"
cp -a "$set_folder" earlier
earlier_outputs="$(outputs "$set_folder")"
earlier_sources="$(sources)"
env -u DISPLAY "$build/cursors" --quiet -C "$set_folder"
new_outputs="$(outputs "$set_folder")"
[ "$new_outputs" != "$earlier_outputs" ] || fail "the change made no new set"
phase=commit
sweep earlier

# A commit killed half way through its moves leaves a record.
traced_run earlier -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when=18
[ -e "$set_folder/.cursors-staging/commit" ] || fail "the kill half way through the moves left no record"
[ "$(whole)" = mix ] || fail "the kill half way through the moves left no mix to finish"
rm -rf halfway && mkdir halfway && cp -a "$set_folder/." halfway/
# The runs that find it finish it and then stop at a broken source.
phase=roll-forward
broken_sources=1 sweep halfway

# Undo: a frame mounted over, so that its move fails half way (root only).
echo "mounted over" > mounted
if mount --bind mounted "$set_folder/cursorpickup5.tga" 2> /dev/null; then
    umount "$set_folder/cursorpickup5.tga"
    mount_over=cursorpickup5.tga
    phase=undo
    sweep earlier
    # The roll-forward of a record whose later move fails: it is undone.
    mount_over=cursorpickup20.tga
    phase="undo of a roll-forward"
    broken_sources=1 sweep halfway
    mount_over=""
else
    echo "mount --bind was refused (root is needed): the undo is swept by injected errors alone"
fi

# Moves that fail with an error, one or every fifth from the Nth, without
# a kill: the undo itself fails part way; the next run finishes it.
phase="failed moves"
count_calls earlier
for ((n = 1; n <= ${counts[rename]}; n += 3 * stride)); do
    for every in "" "+5"; do
        traced_run earlier -o /dev/null -e trace=rename -e inject="rename:error=EIO:when=$n$every"
        check_point "rename #$n$every fails"
        points=$((points + 1))
        phase_points["$phase"]=$((${phase_points["$phase"]:-0} + 1))
    done
done

for phase in "${!phase_points[@]}"; do echo "$phase: ${phase_points[$phase]} points"; done | sort
for outcome in "${!seen[@]}"; do echo "$outcome: ${seen[$outcome]}"; done | sort
echo "$points points, every one ending in one whole set"
