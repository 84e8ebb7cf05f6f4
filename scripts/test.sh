#!/usr/bin/env bash
# Sets up, then runs each test stage in turn, its output into
# build-logs/STAGE.log (printed in full when the stage fails), and ends with
# one verdict line naming every stage. Stages:
#   plain      build/ and the whole test suite
#   sanitized  build-asan/ and the whole test suite under ASan and UBSan
#   fuzz_tga   the TGA image fuzzer for FUZZ_SECONDS seconds (default 60; 0 skips fuzzing)
#   fuzz_png   the PNG image fuzzer, the same
#   fuzz_gaf   the description fuzzer, the same
#   fuzz_static_tga  the sheet's decoder of the static cursors' hand-made TGAs, the same
#   first_hour a copy of the tree without a build: run.sh, cmake --install,
#              install.sh and the installed programs (tests/first_hour_test.sh)
#   package    the Debian package (cpack -G DEB in build-package/): its fields,
#              contents, lintian, and the unpacked programs (tests/package_test.sh)
#   windows    the Windows build (scripts/build-windows.sh) under Wine against the
#              Linux build, headless and windowed (scripts/test-windows.sh)
# JOBS (default: one a core) sets the parallel jobs of builds and tests.
# A stage is a function stage_NAME listed in `stages`; it passes when it
# exits 0. Every stage runs, whatever the ones before it gave.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fuzz_seconds="${FUZZ_SECONDS:-60}"
logs="$root/build-logs"

stage_plain() {
    "$root/scripts/build.sh" "$root/build" -DCURSORS_TESTS=ON && (cd "$root/build" && ctest --output-on-failure -j "${JOBS:-$(nproc)}")
}
stage_sanitized() {
    "$root/scripts/build.sh" "$root/build-asan" -DCURSORS_SANITIZE=ON -DCURSORS_TESTS=ON &&
        (cd "$root/build-asan" && ctest --output-on-failure -j "${JOBS:-$(nproc)}")
}
stage_fuzz_tga() { "$root/scripts/fuzz.sh" "$fuzz_seconds" fuzz_tga; }
stage_fuzz_png() { "$root/scripts/fuzz.sh" "$fuzz_seconds" fuzz_png; }
stage_fuzz_gaf() { "$root/scripts/fuzz.sh" "$fuzz_seconds" fuzz_gaf; }
stage_fuzz_static_tga() { "$root/scripts/fuzz.sh" "$fuzz_seconds" fuzz_static_tga; }
stage_first_hour() { "$root/tests/first_hour_test.sh" "$root"; }
stage_package() { "$root/tests/package_test.sh" "$root" "$root/build-package"; }
stage_windows() { "$root/scripts/test-windows.sh"; }
stages=(plain sanitized fuzz_tga fuzz_png fuzz_gaf fuzz_static_tga first_hour package windows)

skipped() { [ "$fuzz_seconds" = 0 ] && [[ "$1" == fuzz_* ]]; }

"$root/scripts/setup.sh" --tests || { echo "test.sh: FAILED: the set-up (scripts/setup.sh)"; exit 1; }
if [ "$fuzz_seconds" = 0 ]; then
    echo "test.sh: stages ${stages[*]}; fuzzing skipped (FUZZ_SECONDS=0)"
else
    echo "test.sh: stages ${stages[*]}; fuzzing ${fuzz_seconds} s for each fuzzer (FUZZ_SECONDS=0 skips it)"
fi
mkdir -p "$logs"
verdicts=()
status=0
for stage in "${stages[@]}"; do
    if skipped "$stage"; then
        verdicts+=("$stage skipped")
        continue
    fi
    echo "== $stage (log: build-logs/$stage.log)"
    start=$SECONDS
    if "stage_$stage" > "$logs/$stage.log" 2>&1; then
        verdicts+=("$stage passed ($((SECONDS - start)) s)")
    else
        cat "$logs/$stage.log"
        verdicts+=("$stage FAILED ($((SECONDS - start)) s)")
        status=1
    fi
done
verdict="$(printf '%s, ' "${verdicts[@]}")"
echo "test.sh: $([ "$status" = 0 ] && echo PASSED || echo FAILED): ${verdict%, }"
exit "$status"
