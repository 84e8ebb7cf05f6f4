#!/usr/bin/env bash
# Fetches the HTTP server library of the live page (cpp-httplib, the single
# header, without TLS) from Debian's source package with Debian's patches
# applied, once per machine, into a cache folder outside the checkout:
# CURSORS_HTTPLIB_CACHE, default ~/.cache/cursors-httplib. Prints the folder
# that holds httplib.h (CMake's CURSORS_HTTPLIB_DIR, which defaults to it).
# The -dev package's header is split for a shared library and is not used.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${CURSORS_HTTPLIB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cursors-httplib}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
log() { echo "fetch-httplib: $*" >&2; }
die() { echo "fetch-httplib: $*" >&2; exit 1; }
# shellcheck source=deb-source.sh
. "$root/scripts/deb-source.sh"

mkdir -p "$cache"
exec 9> "$cache/.lock"
flock 9
if [ ! -f "$cache/include/httplib.h" ]; then
    command -v dpkg-source > /dev/null || die "dpkg-source is missing: install dpkg-dev"
    ensure_deb_src cpp-httplib
    source="$(fetch_patched_source cpp-httplib)"
    [ -f "$source/httplib.h" ] || die "the source package has no httplib.h"
    # The whole header, not one split for a shared library.
    grep -q 'inline void default_socket_options' "$source/httplib.h" || die "$source/httplib.h is not the whole header"
    mkdir -p "$cache/include.tmp"
    cp "$source/httplib.h" "$source/LICENSE" "$cache/include.tmp/"
    cp "$source/.complete" "$cache/include.tmp/VERSION"
    rm -rf "$cache/include"
    mv "$cache/include.tmp" "$cache/include"
    rm -rf "$cache/unpacked"
fi
echo "$cache/include"
