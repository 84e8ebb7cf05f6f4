#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in a release build of its own makes
# cursors_VERSION_amd64.deb with the three programs, their manual pages and
# the documents, its Depends found from the programs; lintian finds no error
# in it, and the programs unpacked from it write the pinned bytes.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source="$(cd "$1" && pwd)"
build="$2"
fail() { echo "package_test: $*" >&2; exit 1; }
version="$(sed -n 's/^project(cursors VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")"
deb="$build/cursors_${version}_amd64.deb"

cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCURSORS_TESTS=OFF > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" > /dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB > /dev/null)
[ -f "$deb" ] || fail "no $(basename "$deb")"

dpkg-deb -I "$deb" > "$build/fields.txt"
for field in "Package: cursors" "Version: $version" "Architecture: amd64" "Section: graphics" \
    "Depends: .*liballegro4.4.*libpng16-16" "Description: animated mouse cursors"; do
    grep -q "^ $field" "$build/fields.txt" || fail "the package has no field like \"$field\""
done
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' | sort > "$build/contents.txt"
for file in usr/bin/cursors usr/bin/cursors-starter usr/bin/cursors-sheet usr/share/man/man1/cursors.1.gz \
    usr/share/man/man1/cursors-starter.1.gz usr/share/man/man1/cursors-sheet.1.gz usr/share/doc/cursors/README.md \
    usr/share/doc/cursors/copyright usr/share/doc/cursors/changelog.gz; do
    grep -qx "$file" "$build/contents.txt" || fail "the package holds no $file"
done
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" > /dev/null 2>&1 || fail "lintian finds errors in the package"

unpacked="$build/unpacked"
rm -rf "$unpacked" "$build/set"
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/cursors-starter" "$build/set" > /dev/null
env -u DISPLAY "$unpacked/usr/bin/cursors" -C "$build/set" 2> /dev/null
(cd "$build/set" && sha256sum --quiet --strict -c "$source/tests/data/default_run.sha256") ||
    fail "the packaged cursors does not write the pinned bytes"
"$unpacked/usr/bin/cursors-sheet" "$build/set" || fail "the packaged cursors-sheet fails"
echo "package: $(basename "$deb") holds the programs, their pages and documents, passes lintian and writes the pinned bytes"
