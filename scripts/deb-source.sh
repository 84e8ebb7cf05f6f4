# Fetching Debian source packages with apt-get source, each file checked
# against the checksum in its .dsc. Sourced by the scripts that need them;
# the caller defines `cache` (the folder to fetch into), `sudo`, `log` and
# `die`.

# apt-get source needs deb-src entries; where the machine has none, add them
# for the same archives, suites and components as its deb entries. PACKAGE
# (default allegro4.4) is the source package whose entry tells.
ensure_deb_src() {
    local package="${1:-allegro4.4}"
    [ -n "$(apt-cache showsrc "$package" 2> /dev/null)" ] && return 0
    local list=/etc/apt/sources.list.d/cursors-deb-src.sources
    local file
    {
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -e "$file" ] || continue
            grep -q '^Types:.*\bdeb\b' "$file" || continue
            sed -e 's/^Types:.*/Types: deb-src/' "$file"
            echo
        done
    } > "$cache/deb-src.sources"
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        sed -n 's/^deb \(.*\)/deb-src \1/p' "$file"
    done > "$cache/deb-src.list"
    [ -s "$cache/deb-src.sources" ] && $sudo cp "$cache/deb-src.sources" "$list"
    [ -s "$cache/deb-src.list" ] && $sudo cp "$cache/deb-src.list" "${list%.sources}.list"
    log "added deb-src entries ($list)"
    $sudo apt-get update -qq
    [ -n "$(apt-cache showsrc "$package" 2> /dev/null)" ] || die "apt-cache knows no source package $package"
}

# The SHA-256 and name of the upstream tarball that DSC lists.
dsc_orig() {
    sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\.orig\.tar\.[a-z0-9]*\)$/\1 \2/p' "$1"
}

# The SHA-256 and name of every file that DSC lists.
dsc_files() {
    sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1 \2/p' "$1"
}

# Fetches the upstream tarball of source package NAME into sources/NAME/
# and prints its path. Tries the versions apt knows, newest first, until one
# whose .dsc and upstream tarball can both be had (a mirror may lack the
# files of some version); the tarball must match the .dsc.
fetch_source() {
    local name="$1" dir="$cache/sources/$1" version tmp dsc dscs sum file
    if [ -f "$dir/orig" ]; then
        read -r sum file < "$dir/orig"
        if [ -f "$dir/$file" ] && echo "$sum  $dir/$file" | sha256sum -c --quiet > /dev/null 2>&1; then
            echo "$dir/$file"
            return 0
        fi
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    for version in $(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -u -V -r); do
        tmp="$(mktemp -d "$dir/fetch.XXXXXX")"
        (cd "$tmp" && apt-get source --download-only -qq "$name=$version" > /dev/null 2>&1) || true
        dscs=("$tmp"/*.dsc)
        dsc="${dscs[0]:-}"
        if [ -n "$dsc" ] && read -r sum file < <(dsc_orig "$dsc") && [ -f "$tmp/$file" ]; then
            echo "$sum  $tmp/$file" | sha256sum -c --quiet > /dev/null ||
                die "$file does not match the checksum in $(basename "$dsc")"
            mv "$tmp/$file" "$dsc" "$dir/"
            echo "$sum $file" > "$dir/orig"
            rm -rf "$tmp"
            log "$name $version: $file (sha256 $sum, as in its .dsc)" >&2
            echo "$dir/$file"
            return 0
        fi
        rm -rf "$tmp"
    done
    die "no version of source package $name could be fetched with apt-get source"
}

# Fetches source package NAME with Debian's patches applied into
# unpacked/NAME/ and prints that folder. Tries the versions apt knows, newest
# first, as fetch_source does; every file must match the checksum in the
# .dsc before it is unpacked.
fetch_patched_source() {
    local name="$1" dir="$cache/unpacked/$1" version tmp dsc dscs sum file
    if [ -f "$dir/.complete" ]; then
        echo "$dir"
        return 0
    fi
    rm -rf "$dir"
    mkdir -p "$cache/unpacked"
    for version in $(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -u -V -r); do
        tmp="$(mktemp -d "$cache/unpacked/fetch.XXXXXX")"
        (cd "$tmp" && apt-get source --download-only -qq "$name=$version" > /dev/null 2>&1) || true
        dscs=("$tmp"/*.dsc)
        dsc="${dscs[0]:-}"
        if [ -n "$dsc" ] && [ -n "$(dsc_files "$dsc")" ]; then
            while read -r sum file; do
                echo "$sum  $tmp/$file" | sha256sum -c --quiet > /dev/null 2>&1 ||
                    die "$file does not match the checksum in $(basename "$dsc")"
            done < <(dsc_files "$dsc")
            dpkg-source --no-check -x "$dsc" "$dir" > /dev/null 2>&1 || die "dpkg-source cannot unpack $(basename "$dsc")"
            rm -rf "$tmp"
            echo "$version" > "$dir/.complete"
            log "$name $version: unpacked with its patches into $dir" >&2
            echo "$dir"
            return 0
        fi
        rm -rf "$tmp"
    done
    die "no version of source package $name could be fetched with apt-get source"
}
