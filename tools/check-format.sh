#!/bin/sh
# Checks that every C++ file of the project is as clang-format (.clang-format) writes it, and names the
# ones that are not. Tables whose layout says something (rows of test cases, screen pictures) stand
# between "// clang-format off" and "// clang-format on".
#
#   tools/check-format.sh          check (CI runs this)
#   tools/check-format.sh --fix    format the files in place
set -e
cd "$(dirname "$0")/.."
sh tools/install-deps.sh lint
fix=false
[ "$1" = "--fix" ] && fix=true
bad=""
for f in $(git ls-files '*.cpp' '*.h'); do
  if $fix; then
    clang-format -i "$f"
  elif ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    bad="$bad $f"
  fi
done
if [ -n "$bad" ]; then
  echo "Not formatted as .clang-format says:$bad" >&2
  echo "Run tools/check-format.sh --fix (or clang-format -i on them)." >&2
  exit 1
fi
