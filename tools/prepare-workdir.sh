#!/bin/sh
# Prepares the trainer's working folder: the shipped data files are copied in when the folder has
# none of its own; a user's files are never overwritten.
set -e
dir="$1"; data="$2"
mkdir -p "$dir"
for f in TEST.TXT ZASADY.TXT RAPORT; do
  # The trainer matches file names without regard to case, so any spelling counts as present.
  if ls "$dir" | grep -qix "$f"; then continue; fi
  if [ -f "$data/$f" ]; then cp "$data/$f" "$dir/$f"; else : > "$dir/$f"; fi
done
