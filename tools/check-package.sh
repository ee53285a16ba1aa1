#!/bin/sh
# Checks a built package as a user and a Debian packager would meet it:
#   - lintian finds no error and no warning in it, even with --pedantic;
#   - it is reproducible: the sources copied to another folder and built there, later and in a build
#     folder of another name, give the same bytes;
#   - the programs of the unpacked package, on the sample data it installs, pass the installed-package
#     tests (the real trainer in a pseudo-terminal, also as a new normal user);
#   - as root: installed with apt, the same tests pass on the installed files, and a purge removes
#     every file again.
#
#   tools/check-package.sh [DEB [BUILD]]
#
# DEB defaults to the package that make package built, BUILD (a build folder with the tests) to build.
# LK_SKIP_REPRODUCIBLE=1 leaves out the second build; LK_JOBS limits its parallel jobs (default: one
# per processor).
set -e
cd "$(dirname "$0")/.."
build="${2:-build}"
if [ -n "$1" ]; then deb="$1"; else deb="$(ls "${build}"-package/leksotron_*.deb)"; fi
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"

sh tools/install-deps.sh lint
echo "lintian $deb"
lintian --pedantic --fail-on error,warning --info "$deb"

work="$(mktemp -d "${TMPDIR:-/tmp}/leksotron-check-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Readable by the normal user that the tests make.
chmod 755 "$work"

if [ "${LK_SKIP_REPRODUCIBLE:-}" != 1 ]; then
  echo "reproducible: a second build of the same sources elsewhere"
  mkdir "$work/sources"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf - |
      tar -xf - -C "$work/sources"
  else
    # Not a checkout: the whole tree but the build folders.
    tar --exclude='./build*' -cf - . | tar -xf - -C "$work/sources"
  fi
  sleep 1
  (cd "$work/sources" && CMAKE_FLAGS="$CMAKE_FLAGS" sh tools/package.sh again "${LK_JOBS:-}" >"$work/again.log" 2>&1) ||
    { cat "$work/again.log" >&2; exit 1; }
  again="$(ls "$work"/sources/again/leksotron_*.deb)"
  if ! cmp "$deb" "$again"; then
    echo "check-package.sh: the package is not reproducible: $deb and $again differ" >&2
    exit 1
  fi
fi

root="$work/root"
mkdir "$root"
dpkg-deb -x "$deb" "$root"
chmod 755 "$root"
cmake --build "$build" --target installed_tests >/dev/null
(cd "$build" && LK_INSTALLED_ROOT="$root" ctest -R '^Installed\.' --no-tests=error --output-on-failure)

# On a machine of its own (CI) the package is installed for real, tried, and purged.
if [ "$(id -u)" = 0 ] && [ "${CI:-}" = true ]; then
  if dpkg-query -W -f='${Status}' leksotron 2>/dev/null | grep -q "install ok installed"; then
    echo "check-package.sh: leksotron is installed already; the install is not tried" >&2
    exit 1
  fi
  echo "apt install $deb"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb"
  status=0
  (cd "$build" && LK_INSTALLED_ROOT=/ ctest -R '^Installed\.' --no-tests=error --output-on-failure) || status=$?
  files="$(dpkg -L leksotron | while read -r f; do [ -f "$f" ] && echo "$f"; done)"
  echo "apt purge leksotron"
  DEBIAN_FRONTEND=noninteractive apt-get purge -y leksotron
  for f in $files; do
    if [ -e "$f" ]; then
      echo "check-package.sh: $f is still there after the purge" >&2
      status=1
    fi
  done
  exit "$status"
fi
