#!/usr/bin/env bash
# Installs the Debian packages the project needs, when missing:
#   setup.sh          what building and running the programs needs (with
#                     Node.js and npm for the encoders the page embeds)
#   setup.sh --tests  that and what the tests, the fuzzers and the benchmarks
#                     need (GoogleTest, Google Benchmark, clang, Xvfb, strace,
#                     Chromium, Node.js and the browser tests' npm packages,
#                     lintian and hardening-check (devscripts) for the
#                     Debian package, ninja for the tests of --depfile,
#                     Python's Pillow to decode the pictures the page saves)
set -euo pipefail

packages=(cmake g++ make pkg-config liballegro4-dev libpng-dev zlib1g-dev help2man dpkg-dev)
# Node.js with npm: the page's encoders come from npm, and so do the browser
# tests' packages (a machine may already have its own).
command -v node > /dev/null && command -v npm > /dev/null || packages+=(nodejs npm)
tests=false
[ "${1:-}" = --tests ] && tests=true
if $tests; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev unzip dpkg-dev lintian devscripts ninja-build)
    # The commit's fault sweep injects faults into system calls.
    packages+=(strace)
    # The browser tests: Debian's chromium; Pillow decodes the saved pictures.
    packages+=(chromium python3-pil)
fi
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" > /dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
# The live page's HTTP server library, from Debian's source package, into a
# cache folder outside the checkout (CMake looks there).
"$(dirname "$0")/fetch-httplib.sh" > /dev/null

# The encoders the preview page embeds at build time (APNG and GIF), exactly
# as locked.
npm_from_lock() {
    if ! cmp -s "$1/package-lock.json" "$1/node_modules/.installed-lock.json" 2> /dev/null; then
        (cd "$1" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-lock.json)
    fi
}
npm_from_lock "$(cd "$(dirname "$0")/../page/encoders" && pwd)"
$tests || exit 0

# The browser tests' npm packages, exactly as locked (puppeteer-core drives
# the installed chromium and downloads no browser).
npm_from_lock "$(cd "$(dirname "$0")/../tests/browser" && pwd)"
