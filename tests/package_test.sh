#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in a release build of its own makes
# cursors_VERSION_amd64.deb with the three programs, their manual pages and
# the documents, its Depends found from the programs; lintian finds no error
# in it, and the programs unpacked from it write the pinned bytes. Every
# relative link of an installed document resolves in the package; every
# library the programs link has its package among the Depends (which brings
# its copyright), and every one compiled in has its licence in the package's
# copyright; the programs carry Debian's hardening (hardening-check, and
# lintian's informational tags on it).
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
lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' > "$build/lintian-info.txt" || true
! grep -E '^[EWI]: cursors: hardening-' "$build/lintian-info.txt" ||
    fail "lintian finds the programs' hardening short"

unpacked="$build/unpacked"
rm -rf "$unpacked" "$build/set"
dpkg-deb -x "$deb" "$unpacked"
programs=("$unpacked/usr/bin/cursors" "$unpacked/usr/bin/cursors-starter" "$unpacked/usr/bin/cursors-sheet")
# Debian 12's C library startup files carry no CET marks, so no program
# linked against them is marked for control flow protection, whatever it is
# compiled with (its own code has the marks: -fcf-protection): that one
# check is left out.
hardening-check --nocfprotection "${programs[@]}" | sed "s|$unpacked/||" ||
    fail "hardening-check finds the programs' hardening short"

# Every relative link of each installed document names a file the package
# holds: inline links and images, and reference definitions.
doc="$unpacked/usr/share/doc/cursors"
while IFS= read -r document; do
    for target in $( (grep -oE '\]\([^)]*\)' "$document" | sed 's/^](\(.*\))$/\1/'
        sed -n 's/^ *\[[^]]*\]: *\([^ ]*\).*/\1/p' "$document") | sed 's/ .*//; s/#.*//' | sort -u); do
        case "$target" in "" | http:* | https:* | mailto:*) continue ;; esac
        [ -e "$(dirname "$document")/$target" ] || fail "${document#"$unpacked"/} links to $target, which the package does not hold"
    done
done < <(find "$doc" -name '*.md')

# Licences. The libraries the programs load come with their own packages,
# each with its copyright: every one must be among the Depends.
depends="$(sed -n 's/^ Depends: //p' "$build/fields.txt")"
for library in $(for program in "${programs[@]}"; do objdump -p "$program" | sed -n 's/^  NEEDED *//p'; done | sort -u); do
    owners="$( (dpkg -S "*/$library" 2> /dev/null || true) | sed 's/: .*//; s/, /\n/g' | sed 's/:.*//' | sort -u)"
    [ -n "$owners" ] || fail "no installed package holds $library, which the programs load"
    found=false
    for owner in $owners; do [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] && found=true; done
    $found || fail "the programs load $library, but its package ($owners) is not among the Depends: $depends"
done
# What is compiled in: a header the programs' objects read that comes from
# neither this tree, the build, nor an installed package is a library of its
# own, and its folder's LICENSE must be in the copyright, line for line.
copyright="$doc/copyright"
headers="$(find "$build" -name '*.o.d' -exec cat {} + | tr ' \\' '\n\n' | grep '^/' | grep -v -e "^$source/" -e "^$(cd "$build" && pwd)/" |
    xargs -r realpath | sort -u)"
compiled_in="$( (echo "$headers" | xargs -r dpkg -S > /dev/null || true) 2>&1 |
    sed -n 's/^dpkg-query: no path found matching pattern //p')"
[ -n "$compiled_in" ] || fail "no library compiled in found: the HTTP server library should be"
for header in $compiled_in; do
    licence="$(dirname "$header")/LICENSE"
    [ -f "$licence" ] || fail "$header is compiled in, but no LICENSE is beside it"
    while IFS= read -r line; do
        line="$(echo "$line" | tr -d '\r' | sed 's/^ *//; s/ *$//')"
        [ -z "$line" ] || grep -qF -- " $line" "$copyright" ||
            fail "$header is compiled in, but the copyright lacks its licence's line: $line"
    done < "$licence"
done
echo "package: licences of the libraries compiled in ($(echo "$compiled_in" | xargs -n1 basename | tr '\n' ' ')) in the copyright"

"$unpacked/usr/bin/cursors-starter" "$build/set" > /dev/null
env -u DISPLAY "$unpacked/usr/bin/cursors" -C "$build/set" 2> /dev/null
(cd "$build/set" && sha256sum --quiet --strict -c "$source/tests/data/default_run.sha256") ||
    fail "the packaged cursors does not write the pinned bytes"
"$unpacked/usr/bin/cursors-sheet" "$build/set" || fail "the packaged cursors-sheet fails"
echo "package: $(basename "$deb") holds the programs, their pages and documents, passes lintian and hardening-check and writes the pinned bytes"
