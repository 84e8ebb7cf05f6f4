#!/usr/bin/env bash
# Writes the Windows zip's README.txt on stdout, from the same source as the
# README's user part, so that the two cannot drift: windows/README.txt with
# its @USER_GUIDE@ line replaced by README.md's user part (between the
# lines "<!-- user part: start -->" and "<!-- user part: end -->", less
# every passage between "<!-- not on Windows: start -->" and "<!-- not on
# Windows: end -->"; comments in it are left out) as plain text, through
# pandoc and windows/readme.lua (the programs' .exe names in commands, the
# project's own scripts and the pictures left out, tables as lists); every
# line ends in CR LF, which Notepad of any age reads.
# Usage: windows-readme.sh [SOURCE_DIR]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
die() { echo "windows-readme: $*" >&2; exit 1; }
command -v pandoc > /dev/null || die "pandoc is missing: run scripts/build-windows.sh (it installs it) or apt-get install pandoc"
grep -q '^<!-- user part: start -->$' "$root/README.md" && grep -q '^<!-- user part: end -->$' "$root/README.md" ||
    die "README.md does not mark its user part (<!-- user part: start --> and <!-- user part: end --> lines)"
guide="$(awk '
    /^<!-- user part: end -->$/ { inside = 0 }
    /^<!-- not on Windows: start -->$/ { skipping = 1 }
    inside && !skipping { print }
    /^<!-- not on Windows: end -->$/ { skipping = 0 }
    /^<!-- user part: start -->$/ { inside = 1 }
' "$root/README.md" | pandoc -f gfm -t plain --columns=76 --lua-filter "$root/windows/readme.lua")"
[ -n "$guide" ] || die "README.md's user part is empty"
while IFS= read -r line; do
    if [ "$line" = @USER_GUIDE@ ]; then printf '%s\n' "$guide"; else printf '%s\n' "$line"; fi
done < "$root/windows/README.txt" | sed 's/\r\?$/\r/'
