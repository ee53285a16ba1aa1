#!/bin/sh
# Installs the Debian packages of the named groups that are missing, and nothing else.
#
#   tools/install-deps.sh build          the compiler, CMake, Ninja, ncursesw, SDL2 and libxlsxwriter (make run)
#   tools/install-deps.sh build test     and what the test suite needs (make test)
#   tools/install-deps.sh build fuzz     and clang with its libFuzzer and sanitizer runtime (tools/fuzz.sh)
#   tools/install-deps.sh build package  and the tools that make a .deb (make package)
#   tools/install-deps.sh lint           lintian, which checks the .deb, the validators of its menu entry
#                                        and metadata, and clang-format (CI)
#
# As root apt-get runs directly, otherwise through sudo; with neither, the script names the missing
# packages and the command that installs them, and fails.
set -e

packages=""
for group in "$@"; do
  case "$group" in
    # gettext: msgfmt makes the message catalogues.
    build) packages="$packages g++ make cmake ninja-build pkg-config libncurses-dev libsdl2-dev libxlsxwriter-dev gettext" ;;
    # The report's page is checked in a real browser and by tidy, its workbook by openpyxl and LibreOffice;
    # locales: the suite checks the Polish command line under LANG=pl_PL.UTF-8 (made below); zlib
    # checksums save logs written by hand, strace makes lock calls fail in the real binary, and faketime
    # takes the review to other days.
    test) packages="$packages libgtest-dev libgmock-dev libvterm-dev hunspell hunspell-pl zsh chromium tidy python3-openpyxl libreoffice-calc-nogui locales zlib1g-dev strace faketime" ;;
    # The runtime package carries clang's major version, which differs between Debian releases:
    # @clang-rt stands for it until that version is known.
    fuzz) packages="$packages clang @clang-rt" ;;
    package) packages="$packages dpkg-dev file" ;;
    lint) packages="$packages lintian clang-format clang-tidy desktop-file-utils appstream" ;;
    *)
      echo "install-deps.sh: unknown group '$group' (build, test, fuzz, package, lint)" >&2
      exit 2
      ;;
  esac
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The major version of the clang that is installed, or else of the one the archive offers; empty when
# neither is known (no package lists yet).
clang_major() {
  version="$(dpkg-query -W -f='${Version}' clang 2>/dev/null || true)"
  if ! installed clang; then
    version="$(apt-cache policy clang 2>/dev/null | sed -n 's/^ *Candidate: *//p')"
  fi
  case "$version" in "" | "(none)") return 0 ;; esac
  echo "$version" | sed 's/^[0-9]*://; s/[^0-9].*//'
}

# The package names with @clang-rt made concrete where the version is known.
resolve() {
  major="$(clang_major)"
  for p in $packages; do
    if [ "$p" = @clang-rt ]; then
      if [ -n "$major" ]; then echo "libclang-rt-$major-dev"; else echo @clang-rt; fi
    else
      echo "$p"
    fi
  done
}

missing_packages() {
  for p in $(resolve); do
    installed "$p" || echo "$p"
  done | sort -u | tr '\n' ' ' | sed 's/ $//'
}

# The Polish UTF-8 locale, which Debian's locales package leaves to be generated.
polish_locale() {
  case " $* " in *" test "*) ;; *) return 0 ;; esac
  locale -a 2>/dev/null | grep -qix 'pl_PL\.utf-\?8' && return 0
  command -v localedef >/dev/null 2>&1 || return 0
  if [ "$(id -u)" = 0 ]; then
    localedef -i pl_PL -f UTF-8 pl_PL.UTF-8
  elif command -v sudo >/dev/null 2>&1; then
    sudo localedef -i pl_PL -f UTF-8 pl_PL.UTF-8
  fi
}

missing="$(missing_packages)"
if [ -z "$missing" ]; then
  polish_locale "$@"
  exit 0
fi

if [ "$(id -u)" = 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  # Without package lists the version is unknown; the archive's unversioned name then does the job.
  named="$(echo "$missing" | sed 's/@clang-rt/libclang-rt-dev/')"
  echo "Missing Debian packages: $named. Install them as root with: apt-get update && apt-get install --no-install-recommends $named" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
updated=""
case " $missing " in
  *" @clang-rt "*)
    # The clang version comes from the package lists, which this machine has not fetched yet.
    $SUDO apt-get update
    updated=yes
    missing="$(missing_packages)"
    case " $missing " in
      *" @clang-rt "*)
        echo "install-deps.sh: the package archive offers no clang, so its runtime cannot be chosen" >&2
        exit 1
        ;;
    esac
    [ -z "$missing" ] && exit 0
    ;;
esac
echo "Installing: $missing"
[ -n "$updated" ] || $SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
polish_locale "$@"
