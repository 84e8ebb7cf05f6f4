#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, plainly and under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")
"$root/scripts/build.sh" "$root/build-asan" -DCURSORS_SANITIZE=ON
(cd "$root/build-asan" && ctest --output-on-failure -j "$(nproc)")
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
