#!/bin/sh
# Builds the Debian package: a release build for /usr with Debian's flags (hardening, -O2 as Debian
# builds its packages; GCC 12 at -O3 reports false overlaps in std::string), stripped by CPack, in a
# build folder of its own (default build-package). Prints the path of the .deb.
#
#   tools/package.sh [BUILD [JOBS]]
#   CMAKE_FLAGS="-DLK_WERROR=ON" tools/package.sh       (as CI runs it)
set -e
cd "$(dirname "$0")/.."
build="${1:-build-package}"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"

export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
# Reproducible: every time stamp in the package is the date of the changelog's last entry, and no
# path of this checkout stays in the binaries, so two builds in different folders at different times
# give the same bytes (tools/check-package.sh checks it).
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l packaging/changelog -STimestamp)"
export SOURCE_DATE_EPOCH
# -fno-ident: no compiler banner of our own objects in the .comment section (the C runtime's are
# removed after the link, see LK_PACKAGE in cmake/Install.cmake).
# Without -g: the package is stripped and has no debug symbols package, and the debug information
# would carry the build folder's path into the build ID.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /g')"
cxxflags="$cxxflags -fno-ident -ffile-prefix-map=$(pwd)=."
ldflags="$(dpkg-buildflags --get LDFLAGS)"

# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
  -DCMAKE_INSTALL_PREFIX=/usr -DLK_TESTS=OFF -DLK_PACKAGE=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" $CMAKE_FLAGS >/dev/null
cmake --build "$build" -j "$jobs"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
ls "$build"/*.deb
