#!/usr/bin/env bash
# Builds the Windows programs (cursors.exe, cursors-sheet.exe and
# cursors-starter.exe) and BUILD/cursors-windows.zip (BUILD defaults to
# build-windows/), cross-compiled with Debian's mingw-w64 for 64-bit Windows.
#
# Allegro 4.4, libpng and zlib are built from the upstream tarballs of
# Debian's source packages (fetched with apt-get source, each checked
# against the checksum in its .dsc; mingw-w64's only for its licences), as static libraries, once per machine
# into a cache folder outside the checkout: CURSORS_WINDOWS_CACHE, default
# ~/.cache/cursors-windows, one prefix per set of sources and build recipe.
# The programs themselves are built through the project's own CMake files
# with cmake/mingw-w64-x86_64.cmake, and link everything statically.
set -euo pipefail
shopt -s nullglob
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)"
cache="${CURSORS_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cursors-windows}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
patches="$root/windows/patches"
jobs="${JOBS:-4}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

log() { echo "build-windows: $*"; }
die() { echo "build-windows: $*" >&2; exit 1; }
# ensure_deb_src, fetch_source
# shellcheck source=deb-source.sh
. "$root/scripts/deb-source.sh"

install_packages() {
    local packages=(g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth zip dpkg-dev cmake make pkg-config patch pandoc)
    local missing=() package
    for package in "${packages[@]}"; do
        dpkg -s "$package" > /dev/null 2>&1 || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    log "installing ${missing[*]}"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" > /dev/null
}

unpack() {
    local tarball="$1" into="$2"
    rm -rf "$into"
    mkdir -p "$into"
    tar -xf "$tarball" -C "$into" --strip-components=1
}

build_zlib() {
    local src="$work/zlib"
    unpack "$zlib_tar" "$src"
    (cd "$src" && CROSS_PREFIX=x86_64-w64-mingw32- CFLAGS=-O2 ./configure --static --prefix="$prefix" &&
        make -j "$jobs" libz.a && make install) > "$work/zlib.log" 2>&1 || die "zlib failed, see $work/zlib.log"
}

cross_cmake() {
    cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCURSORS_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release "$@"
}

build_libpng() {
    local src="$work/libpng"
    unpack "$libpng_tar" "$src"
    (cross_cmake -S "$src" -B "$work/libpng-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" &&
        cmake --build "$work/libpng-build" -j "$jobs" && cmake --install "$work/libpng-build") \
        > "$work/libpng.log" 2>&1 || die "libpng failed, see $work/libpng.log"
}

build_allegro() {
    local src="$work/allegro" patch
    unpack "$allegro_tar" "$src"
    for patch in "$patches"/allegro-*.patch; do
        patch -d "$src" -p1 --quiet < "$patch" || die "$(basename "$patch") does not apply"
    done
    (MINGDIR="$prefix" cross_cmake -S "$src" -B "$work/allegro-build" -DSHARED=OFF -DWANT_LOADPNG=OFF \
        -DWANT_ALLEGROGL=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF \
        -DWANT_TESTS=OFF -DWANT_DOCS=OFF &&
        cmake --build "$work/allegro-build" -j "$jobs" && cmake --install "$work/allegro-build") \
        > "$work/allegro.log" 2>&1 || die "Allegro failed, see $work/allegro.log"
    # Allegro writes a pkg-config file only on Unix; this one describes the
    # static Windows library to the project's pkg_check_modules.
    mkdir -p "$prefix/lib/pkgconfig"
    cat > "$prefix/lib/pkgconfig/allegro.pc" <<EOF
prefix=$prefix
Name: allegro
Description: Allegro 4.4, static, for 64-bit Windows
Version: 4.4.3
Cflags: -I\${prefix}/include -DALLEGRO_STATICLINK
Libs: -L\${prefix}/lib -lalleg -lkernel32 -luser32 -lgdi32 -lcomdlg32 -lole32 -ldinput -lddraw -ldxguid -lwinmm -ldsound
EOF
}

# The libraries, built once for each set of sources, patches and recipe.
build_libraries() {
    allegro_tar="$(fetch_source allegro4.4)"
    zlib_tar="$(fetch_source zlib)"
    libpng_tar="$(fetch_source libpng1.6)"
    local key
    key="$( (sha256sum "$allegro_tar" "$zlib_tar" "$libpng_tar" | cut -d' ' -f1
             cat "$toolchain" "$patches"/*.patch /dev/null
             sed -n '/^install_packages()/,/^# END OF LIBRARY RECIPE/p' "$0"
             x86_64-w64-mingw32-gcc-posix --version | head -1) | sha256sum | cut -c1-16)"
    prefix="$cache/libs-$key"
    if [ -f "$prefix/.complete" ]; then
        log "libraries: $prefix (cached)"
        return 0
    fi
    log "libraries: building into $prefix"
    rm -rf "$prefix"
    work="$cache/work-$key"
    rm -rf "$work"
    mkdir -p "$work"
    build_zlib
    build_libpng
    build_allegro
    touch "$prefix/.complete"
    rm -rf "$work"
}
# END OF LIBRARY RECIPE

# The programs the zip holds.
programs() { echo cursors cursors-sheet cursors-starter; }

build_programs() {
    local targets
    targets="$(programs | tr '\n' ' ')"
    # The live page's server library: the same header as the Linux build's.
    httplib="$("$root/scripts/fetch-httplib.sh")"
    cross_cmake -S "$root" -B "$build" -DCURSORS_TESTS=OFF -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s \
        -DCURSORS_HTTPLIB_DIR="$httplib" > /dev/null
    # shellcheck disable=SC2086
    cmake --build "$build" -j "$jobs" --target $targets
    # Each program must run alone: it may import only DLLs that come with Windows.
    local program dll
    for program in $(programs); do
        for dll in $(x86_64-w64-mingw32-objdump -p "$build/$program.exe" | sed -n 's/^\tDLL Name: //p'); do
            case "${dll,,}" in
                kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | ole32.dll | winmm.dll | ddraw.dll | \
                    dsound.dll | dinput.dll | msvcrt.dll | advapi32.dll | shell32.dll | ws2_32.dll) ;;
                *) die "$program.exe needs $dll, which Windows does not have" ;;
            esac
        done
    done
}

# The file at path inside a source tarball (below its top folder), in CR LF.
licence_from() {
    local top
    top="$(tar -tf "$1" | sed -n '1s|/.*||p')"
    tar -xOf "$1" "$top/$2" | sed 's/\r\?$/\r/'
    [ "${PIPESTATUS[0]}" = 0 ] || die "$(basename "$1") holds no $2"
}

make_zip() {
    local stage="$build/zip/cursors-windows" program
    rm -rf "$build/zip" "$build/cursors-windows.zip"
    mkdir -p "$stage"
    for program in $(programs); do cp "$build/$program.exe" "$stage/"; done
    # The README's user part with what is Windows' own, in CR LF.
    "$root/scripts/windows-readme.sh" "$root" > "$stage/README.txt"
    # The licences: the project's, and those of the libraries linked into
    # the programs, from the Debian sources they are built from.
    mkdir -p "$stage/licences"
    sed 's/$/\r/' "$root/LICENSE" > "$stage/licences/cursors.txt"
    licence_from "$allegro_tar" docs/txt/license.txt > "$stage/licences/allegro.txt"
    licence_from "$zlib_tar" LICENSE > "$stage/licences/zlib.txt"
    licence_from "$libpng_tar" LICENSE > "$stage/licences/libpng.txt"
    sed 's/\r\?$/\r/' "$httplib/LICENSE" > "$stage/licences/cpp-httplib.txt"
    # The encoders the preview page embeds (npm packages, page/encoders).
    local encoders="$root/page/encoders/node_modules"
    sed 's/\r\?$/\r/' "$encoders/pako/LICENSE" > "$stage/licences/pako.txt"
    sed 's/\r\?$/\r/' "$encoders/upng-js/LICENSE" > "$stage/licences/upng-js.txt"
    sed 's/\r\?$/\r/' "$encoders/gifenc/LICENSE.md" > "$stage/licences/gifenc.txt"
    # The runtime mingw-w64 links into every program, and its POSIX threads.
    licence_from "$mingw_tar" COPYING.MinGW-w64-runtime/COPYING.MinGW-w64-runtime.txt > "$stage/licences/mingw-w64-runtime.txt"
    licence_from "$mingw_tar" mingw-w64-libraries/winpthreads/COPYING > "$stage/licences/winpthreads.txt"
    (cd "$build/zip" && zip -q -X -r "$build/cursors-windows.zip" cursors-windows)
    log "$build/cursors-windows.zip: $(cd "$stage" && find . -type f | sort | tr '\n' ' ')"
}

install_packages
mkdir -p "$cache"
exec 9> "$cache/.lock"
flock 9
ensure_deb_src
build_libraries
mingw_tar="$(fetch_source mingw-w64)"
flock -u 9
build_programs
make_zip
