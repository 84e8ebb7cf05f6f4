#!/usr/bin/env bash
# Builds and installs cursors, cursors-starter and cursors-sheet and their
# manual pages under PREFIX (default ~/.local): PREFIX/bin and
# PREFIX/share/man/man1. What the set-up and the build print goes to
# build-logs/install.log (named, with its last lines, when they fail).
# Usage: install.sh [PREFIX]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${1:-$HOME/.local}"
log="$root/build-logs/install.log"
# quoted, start_log, logged_step, installed_by_setup
# shellcheck source=steps.sh
. "$root/scripts/steps.sh"
start_log
logged_step "the set-up (scripts/setup.sh)" "$root/scripts/setup.sh"
installed="$(installed_by_setup)"
[ -z "$installed" ] || echo "Set-up: installed $installed"
logged_step "the build" env TARGETS="cursors cursors-starter cursors-sheet man-pages package-docs" \
    "$root/scripts/build.sh" "$root/build" -DCURSORS_TESTS=OFF
logged_step "the installation" cmake --install "$root/build" --prefix "$prefix"
prefix="$(cd "$prefix" && pwd)"
echo "Installed: $prefix/bin/cursors, $prefix/bin/cursors-starter, $prefix/bin/cursors-sheet and their manual pages in $prefix/share/man/man1"
case ":$PATH:" in
*":$prefix/bin:"*) ;;
*)
    echo "$prefix/bin is not on your PATH: add it with"
    echo "    echo $(quoted "export PATH=$(quoted "$prefix/bin"):\"\$PATH\"") >> ~/.profile && . ~/.profile"
    ;;
esac
echo "Next: cursors-starter my-set && cursors my-set && cursors-sheet my-set (man cursors tells more)"
