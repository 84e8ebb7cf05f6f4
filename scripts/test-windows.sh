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
# The zip carries the licences of the project and of the libraries built in.
for licence in cursors allegro zlib libpng; do
    [ "$(unzip -p "$root/build-windows/cursors-windows.zip" "cursors-windows/licences/$licence.txt" | wc -c)" -gt 500 ] ||
        { echo "test-windows: the zip holds no licences/$licence.txt" >&2; exit 1; }
done
TARGETS="cursors cursors-sheet cursors-starter windows_build_tests" "$root/scripts/build.sh" "$root/build" -DCURSORS_TESTS=ON > /dev/null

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
