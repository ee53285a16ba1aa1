#!/bin/sh
# Checks a built package as a user would meet it: lintian finds no error in it, and the programs of the
# unpacked package, on the sample data it installs, pass the installed-package tests (the real trainer
# in a pseudo-terminal).
#
#   tools/check-package.sh [DEB [BUILD]]
#
# DEB defaults to the package that make package built, BUILD (a build folder with the tests) to build.
set -e
cd "$(dirname "$0")/.."
build="${2:-build}"
if [ -n "$1" ]; then deb="$1"; else deb="$(ls "${build}"-package/leksotron_*.deb)"; fi

sh tools/install-deps.sh lint
echo "lintian $deb"
lintian --fail-on error --info "$deb"

root="$(mktemp -d "${TMPDIR:-/tmp}/leksotron-root-XXXXXX")"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
cmake --build "$build" --target installed_tests >/dev/null
cd "$build"
LK_INSTALLED_ROOT="$root" ctest -R '^Installed\.' --no-tests=error --output-on-failure
