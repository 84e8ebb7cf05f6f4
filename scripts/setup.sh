#!/usr/bin/env bash
# Installs the Debian packages the project needs, when missing:
#   setup.sh          what building and running the programs needs
#   setup.sh --tests  that and what the tests, the fuzzers and the benchmarks
#                     need (GoogleTest, Google Benchmark, clang, Xvfb, strace,
#                     Chromium, Node.js and the browser tests' npm packages,
#                     lintian and hardening-check (devscripts) for the
#                     Debian package)
set -euo pipefail

packages=(cmake g++ make pkg-config liballegro4-dev libpng-dev zlib1g-dev help2man dpkg-dev)
tests=false
[ "${1:-}" = --tests ] && tests=true
if $tests; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev unzip dpkg-dev lintian devscripts)
    # The commit's fault sweep injects faults into system calls.
    packages+=(strace)
    # The browser tests: Debian's chromium, and Node.js with npm (a machine
    # may already have its own).
    packages+=(chromium)
    command -v node > /dev/null && command -v npm > /dev/null || packages+=(nodejs npm)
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
$tests || exit 0

# The browser tests' npm packages, exactly as locked (puppeteer-core drives
# the installed chromium and downloads no browser).
browser_tests="$(cd "$(dirname "$0")/../tests/browser" && pwd)"
if ! cmp -s "$browser_tests/package-lock.json" "$browser_tests/node_modules/.installed-lock.json" 2> /dev/null; then
    (cd "$browser_tests" && npm ci --no-audit --no-fund --loglevel=error &&
        cp package-lock.json node_modules/.installed-lock.json)
fi
