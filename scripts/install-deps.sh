#!/usr/bin/env bash
# Installs the build and test dependencies from Debian's packages, only those that are missing.
#   scripts/install-deps.sh [PACKAGE]...        everything the build and the tests need
#   scripts/install-deps.sh --calculator        only what building the calculator needs
#   scripts/install-deps.sh --list [--calculator]   prints the packages instead
set -euo pipefail
list=false
calculator=false
while [ $# -gt 0 ]; do
    case "$1" in
        --list) list=true ;;
        --calculator) calculator=true ;;
        *) break ;;
    esac
    shift
done
# The calculator and its library: a C++20 compiler, CMake, Bison and libedit for line editing.
calculator_packages=(cmake g++ make bison libedit-dev)
# Everything the tests, benchmarks, packages and documentation need as well.
packages=(cmake g++ make bison libgtest-dev libgmock-dev libbenchmark-dev binutils pkg-config libedit-dev python3 locales clang clang-14 libclang-rt-14-dev llvm-14
    dpkg-dev file lintian doxygen groff man-db python3-venv python3-setuptools python3-pip
    python3-wheel abigail-tools python3-numpy python3-distributed "$@")
if $calculator; then
    packages=("${calculator_packages[@]}" "$@")
fi
if $list; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi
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
