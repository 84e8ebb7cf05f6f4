#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and this machine's
# Linux build, and runs the WindowsBuild tests: the Windows build under Wine,
# headless and windowed (under Xvfb), against the Linux build. The Wine
# prefixes are made once per machine and Wine version, in the cache folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${CURSORS_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cursors-windows}"
"$root/scripts/setup.sh" --tests
"$root/scripts/build-windows.sh" "$root/build-windows"
fail() { echo "test-windows: $*" >&2; exit 1; }
zip="$root/build-windows/cursors-windows.zip"
# The zip carries the licence of every library linked or compiled into the
# programs. What each links is what the linker reads when its link is run
# again (with --trace, into a file of its own); what is compiled in besides
# them is a header from outside the tree, the toolchain and those libraries.
licence_of() {
    case "$1" in
        CMakeFiles/* | libcursors_*.a | ../*/libcursors_*.a) echo cursors ;;
        */liballeg.a) echo allegro ;;
        */libpng16.a) echo libpng ;;
        */libz.a) echo zlib ;;
        */x86_64-w64-mingw32/lib/libpthread.a | */x86_64-w64-mingw32/lib/libwinpthread.a) echo winpthreads ;;
        # The C runtime and the import libraries of Windows' own DLLs.
        */x86_64-w64-mingw32/lib/*) echo mingw-w64-runtime ;;
        # libgcc, libstdc++ and libssp: the GCC Runtime Library Exception
        # asks for no notice with the programs.
        /usr/lib/gcc/x86_64-w64-mingw32/*) echo - ;;
        */httplib.h) echo cpp-httplib ;;
        *) echo "" ;;
    esac
}
inputs="$root/build-windows/link-inputs.txt"
: > "$inputs"
for link in "$root"/build-windows/programs/CMakeFiles/{cursors,cursors-sheet,cursors-starter}.dir/link.txt; do
    dir="$(dirname "$(dirname "$(dirname "$link")")")"
    command="$(grep -- ' -o ' "$link" | sed 's| -o [^ ]*| -o '"$root"'/build-windows/trace.exe|; s| -Wl,--out-implib,[^ ]*||')"
    (cd "$dir" && eval "$command -Wl,--trace") | sed 's/^(\(.*\))[^)]*$/\1/; s/(.*//' >> "$inputs" ||
        fail "the link in $link cannot be run again"
done
rm -f "$root/build-windows/trace.exe"
find "$root/build-windows" -name '*.obj.d' -exec cat {} + | tr ' \\' '\n\n' | grep '^/' |
    grep -v -e "^$root/" -e '^/usr/share/mingw-w64/' -e '^/usr/lib/gcc/x86_64-w64-mingw32/' -e '^/usr/x86_64-w64-mingw32/' \
        -e "^$cache/libs-" >> "$inputs" || true
grep -q 'liballeg.a' "$inputs" && grep -q 'httplib.h' "$inputs" || fail "no libraries found in the programs' links"
for input in $(sort -u "$inputs"); do
    licence="$(licence_of "$input")"
    [ -n "$licence" ] || fail "the programs are built from $input, whose licence the zip has no place for"
    [ "$licence" = - ] && continue
    [ "$(unzip -p "$zip" "cursors-windows/licences/$licence.txt" | wc -c)" -gt 500 ] ||
        fail "the programs are built from $input, but the zip holds no licences/$licence.txt"
done
# The licence in the zip is the one of the source package it is built from.
cmp -s <(unzip -p "$zip" cursors-windows/licences/cpp-httplib.txt | tr -d '\r') "$("$root/scripts/fetch-httplib.sh")/LICENSE" ||
    fail "licences/cpp-httplib.txt is not the source package's LICENSE"
echo "test-windows: licences of $(sort -u "$inputs" | while read -r i; do licence_of "$i"; done | grep -v '^-$' | sort -u | tr '\n' ' ')in the zip"

# mingw-w64's share of the hardening: every object is built with the stack
# protector, fortified calls are taken where its headers have them, and each
# image asks for address randomisation and no-execute pages.
for object in $(find "$root/build-windows" -path '*/CMakeFiles/cursors*.dir/*.obj'); do
    x86_64-w64-mingw32-nm -u "$object"
done > "$root/build-windows/undefined.txt"
grep -q '__stack_chk_fail' "$root/build-windows/undefined.txt" || fail "the programs are built without the stack protector"
grep -q '__memcpy_chk' "$root/build-windows/undefined.txt" || fail "the programs are built without fortified calls"
for program in cursors cursors-sheet cursors-starter; do
    flags="$(x86_64-w64-mingw32-objdump -p "$root/build-windows/$program.exe" | sed -n '/^DllCharacteristics/,/^SizeOf/p')"
    for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
        [[ "$flags" == *"$flag"* ]] || fail "$program.exe is not marked $flag"
    done
done
TARGETS="cursors cursors-sheet cursors-starter windows_build_tests" "$root/scripts/build.sh" "$root/build" -DCURSORS_TESTS=ON > /dev/null

# The zip's README.txt is the README's user part as it is now, and names
# every option that each program's --help lists.
readme="$(unzip -p "$zip" cursors-windows/README.txt)"
[ "$readme" = "$("$root/scripts/windows-readme.sh" "$root")" ] || fail "the zip's README.txt is not made from README.md as it is"
for program in cursors cursors-starter cursors-sheet; do
    grep -qF "$program.exe" <<< "$readme" || fail "README.txt never names $program.exe"
    for option in $("$root/build/$program" --help | grep -oE '^ +(-[a-zA-Z]|--[a-z-]+)'); do
        grep -qF -- "$option" <<< "$readme" || fail "README.txt does not name $option of $program"
    done
done
! grep -q '\./scripts/' <<< "$readme" || fail "README.txt names the Linux scripts"

wine_version="$(wine --version 2> /dev/null | tr -cs "A-Za-z0-9.~" - | sed "s/-$//")"
prefix_for() { echo "$cache/wine-$1-2-${wine_version#wine-}"; }
# The windowed prefix draws DirectDraw through Wine's GDI renderer: the same
# window without software OpenGL, whose threads made each run slower and
# once hung one at exit.
for mode in headless windowed; do
    prefix="$(prefix_for "$mode")"
    [ -f "$prefix/.ready" ] && continue
    echo "test-windows: making the Wine prefix $prefix"
    rm -rf "$prefix"
    env -u DISPLAY WINEDEBUG=-all WINEPREFIX="$prefix" wineboot -i > /dev/null 2>&1
    [ "$mode" = headless ] || env -u DISPLAY WINEDEBUG=-all WINEPREFIX="$prefix" \
        wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d gdi /f > /dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
    touch "$prefix/.ready"
done
# Prefixes of another Wine version or recipe (some 700 MB each) go.
for old in "$cache"/wine-*; do
    [ "$old" = "$(prefix_for headless)" ] || [ "$old" = "$(prefix_for windowed)" ] || rm -rf "$old"
done

export CURSORS_WINDOWS_BUILD="$root/build-windows"
export CURSORS_WINE_HEADLESS="$(prefix_for headless)"
export CURSORS_WINE_WINDOWED="$(prefix_for windowed)"
status=0
(cd "$root/build" && ctest -R '^WindowsBuild\.' --output-on-failure -j 4) || status=$?
WINEPREFIX="$CURSORS_WINE_HEADLESS" wineserver -k 2> /dev/null || true
exit "$status"
