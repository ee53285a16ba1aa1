#!/bin/sh
# Prepares the trainer's working folder and prints its path: the shipped data files are copied in
# when the folder has none of its own; a user's files are never overwritten.
#
#   tools/prepare-workdir.sh DATA [FOLDER]
#
# Without FOLDER it is the trainer's data folder: $XDG_DATA_HOME/leksotron, or
# $HOME/.local/share/leksotron when XDG_DATA_HOME is unset, empty or relative (relative values are
# ignored, as the XDG base directory rules say).
set -e
data="$1"
dir="$2"
if [ -z "$dir" ]; then
  case "$XDG_DATA_HOME" in
    /*) dir="$XDG_DATA_HOME/leksotron" ;;
    *)
      case "$HOME" in
        /*) dir="$HOME/.local/share/leksotron" ;;
        *)
          echo "prepare-workdir.sh: no data folder: neither XDG_DATA_HOME nor HOME is an absolute path; set one, or name a folder with WORKDIR=..." >&2
          exit 1
          ;;
      esac
      ;;
  esac
fi
mkdir -p "$dir"
for f in TEST.TXT ZASADY.TXT RAPORT; do
  # The trainer matches file names without regard to letter case: any spelling of the very name counts.
  if ls -A "$dir" | grep -qixF "$f"; then continue; fi
  if [ -f "$data/$f" ]; then cp "$data/$f" "$dir/$f"; else : >"$dir/$f"; fi
done
echo "$dir"
