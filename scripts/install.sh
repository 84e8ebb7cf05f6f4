#!/usr/bin/env bash
# Builds and installs cursors, cursors-starter and cursors-sheet and their
# manual pages under PREFIX (default ~/.local): PREFIX/bin and
# PREFIX/share/man/man1. Usage: install.sh [PREFIX]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${1:-$HOME/.local}"
"$root/scripts/setup.sh"
TARGETS="cursors cursors-starter cursors-sheet man-pages package-docs" "$root/scripts/build.sh" "$root/build" -DCURSORS_TESTS=OFF
cmake --install "$root/build" --prefix "$prefix" > /dev/null
prefix="$(cd "$prefix" && pwd)"
echo "Installed: $prefix/bin/cursors, $prefix/bin/cursors-starter, $prefix/bin/cursors-sheet and their manual pages in $prefix/share/man/man1"
case ":$PATH:" in
*":$prefix/bin:"*) ;;
*)
    echo "$prefix/bin is not on your PATH: add it with"
    echo "    echo 'export PATH=\"$prefix/bin:\$PATH\"' >> ~/.profile && . ~/.profile"
    ;;
esac
echo "Next: cursors-starter my-set && cursors my-set && cursors-sheet my-set (man cursors tells more)"
