#!/usr/bin/env bash
# Installs the build and test dependencies from Debian's packages, only those that are missing.
set -euo pipefail
packages=(cmake g++ make bison libgtest-dev libgmock-dev libbenchmark-dev binutils pkg-config libedit-dev python3 locales clang clang-14 libclang-rt-14-dev llvm-14
    dpkg-dev file lintian doxygen groff man-db python3-venv python3-setuptools python3-pip
    python3-wheel python3-distributed python3-numpy "$@")
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
