#!/usr/bin/env bash
# Configures FOLDER with extra CMake options and builds it (all targets, or
# those listed in TARGETS) with JOBS parallel jobs (default: one a core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$1"
shift
cmake -S "$root" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
cmake --build "$folder" -j "${JOBS:-$(nproc)}" ${TARGETS:+--target $TARGETS}
