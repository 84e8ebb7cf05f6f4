#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with, when missing.
set -euo pipefail

packages=(cmake g++ make pkg-config liballegro4-dev libgtest-dev libbenchmark-dev xvfb xauth
          libpng-dev zlib1g-dev clang libclang-rt-14-dev help2man)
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
