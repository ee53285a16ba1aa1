#!/bin/sh
# Installs the Debian packages the build and the tests need, when some are missing.
set -e
PACKAGES="cmake ninja-build g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libvterm-dev libsdl2-dev hunspell hunspell-pl clang libclang-rt-14-dev zsh"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" = 0 ]; then SUDO=""; elif command -v sudo >/dev/null; then SUDO="sudo"; else
  echo "These Debian packages are missing:$missing" >&2
  echo "Install them as root (apt-get install$missing) and run make again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
