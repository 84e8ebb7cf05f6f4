#!/usr/bin/env bash
# Configures and builds into FOLDER (default build/) with extra CMake options.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$root/build}"
shift || true
cmake -S "$root" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
cmake --build "$folder" -j "$(nproc)"
