#!/bin/sh
# What the benchmarks need besides the build's own packages: Google Benchmark, libvterm, GNU Typist,
# the program the figures are compared with, and strace, which counts the system calls per key.
# Installed with apt-get when missing (as root, or through sudo). Without GNU Typist or strace the
# benchmarks still run, without the comparison or the count.
set -e
need="libbenchmark-dev libvterm-dev"
peer="gtypist strace"
missing=""
for p in $need $peer; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then SUDO=""; elif command -v sudo >/dev/null; then SUDO="sudo"; else SUDO="none"; fi
if [ "$SUDO" != none ]; then
  echo "Installing for the benchmarks:$missing"
  export DEBIAN_FRONTEND=noninteractive
  if $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null; then
    exit 0
  fi
fi

for p in $need; do
  case " $missing " in
    *" $p "*)
      echo "The benchmarks need the Debian package $p: install it as root (apt-get install $p)." >&2
      exit 1
      ;;
  esac
done
echo "GNU Typist or strace (Debian packages gtypist, strace) could not be installed: the figures are given without the comparison or the system calls per key." >&2
