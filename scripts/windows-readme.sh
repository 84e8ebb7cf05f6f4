#!/usr/bin/env bash
# Writes the Windows zip's README.txt on stdout, from the same source as the
# README's user part, so that the two cannot drift: windows/README.txt with
# its @USER_GUIDE@ line replaced by README.md's user part (from the comment
# that opens "<!-- The user's part of this README" to the line "<!-- end of
# the user part -->", less every passage between "<!-- not on Windows:
# start -->" and "<!-- not on Windows: end -->") as plain text, through
# pandoc and windows/readme.lua (the programs' .exe names in commands, the
# project's own scripts and the pictures left out, tables as lists); every
# line ends in CR LF, which Notepad of any age reads.
# Usage: windows-readme.sh [SOURCE_DIR]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
die() { echo "windows-readme: $*" >&2; exit 1; }
command -v pandoc > /dev/null || die "pandoc is missing: run scripts/build-windows.sh (it installs it) or apt-get install pandoc"
grep -q "^<!-- The user's part of this README" "$root/README.md" && grep -q '^<!-- end of the user part -->$' "$root/README.md" ||
    die "README.md does not mark its user part (<!-- The user's part of this README ... --> and <!-- end of the user part -->)"
guide="$(awk '
    /^<!-- end of the user part -->$/ { inside = 0 }
    /^<!-- not on Windows: start -->$/ { skipping = 1 }
    inside && !opening && !skipping { print }
    opening && /-->/ { opening = 0 }
    /^<!-- not on Windows: end -->$/ { skipping = 0 }
    /^<!-- The user.s part of this README/ { inside = 1; opening = !/-->/ }
' "$root/README.md" | pandoc -f gfm -t plain --columns=76 --lua-filter "$root/windows/readme.lua")"
[ -n "$guide" ] || die "README.md's user part is empty"
while IFS= read -r line; do
    if [ "$line" = @USER_GUIDE@ ]; then printf '%s\n' "$guide"; else printf '%s\n' "$line"; fi
done < "$root/windows/README.txt" | sed 's/\r\?$/\r/'
