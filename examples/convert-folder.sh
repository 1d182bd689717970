#!/bin/sh
# Converts every .jpg and .jpeg photo in a folder to a .prg, several at once.
# Usage: convert-folder.sh PHOTOS [OUTPUT]   (OUTPUT defaults to PHOTOS)
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ] || [ ! -d "${2:-$1}" ]; then
  echo "Usage: convert-folder.sh PHOTOS [OUTPUT], both existing folders" >&2
  exit 2
fi
photos=$1
output=${2:-$1}
if ! command -v tilecast > /dev/null; then
  echo "convert-folder.sh: tilecast is not on PATH" >&2
  exit 2
fi

# One photo: tilecast writes to a hidden name in the output folder, which
# becomes NAME.prg only when the conversion succeeded, so a failed photo
# leaves no file, and an older NAME.prg stays as it was. tilecast's messages
# are passed on with the photo's name in front; a failure is logged with its
# exit status. The worker ends with 1, never with tilecast's 255, which would
# make xargs give up on the rest of the folder.
# shellcheck disable=SC2016  # expanded by the worker's own shell
convert_one='
  output=$1 log=$2 photo=$3
  name=${photo##*/}
  temporary="$output/.${name%.*}.prg.$$"
  trap '\''rm -f -- "$temporary"; exit 130'\'' HUP INT TERM
  if messages=$(tilecast < "$photo" 2>&1 > "$temporary"); then status=0; else status=$?; fi
  [ -n "$messages" ] && printf "%s\n" "$messages" | tr -d "\r" | while IFS= read -r line; do
    printf "%s: %s\n" "$name" "$line" >&2
  done
  if [ "$status" -eq 0 ]; then
    mv -f -- "$temporary" "$output/${name%.*}.prg" && exit 0
    status=$?
  fi
  rm -f -- "$temporary"
  printf "%s: exit status %d\n" "$name" "$status" >> "$log"
  exit 1
'

log_folder=$(mktemp -d)
trap 'rm -rf -- "$log_folder"' EXIT
log="$log_folder/failed"
: > "$log"

jpegs() { find "$photos" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) -print0; }
count=$(jpegs | tr -dc '\000' | wc -c)
if [ "$count" -eq 0 ]; then
  echo "convert-folder.sh: no .jpg or .jpeg file in $photos" >&2
  exit 1
fi
converted=0
jpegs | xargs -0 -n 1 -P "$(nproc)" sh -c "$convert_one" sh "$output" "$log" || converted=$?

failed=$(wc -l < "$log")
if [ "$failed" -ne 0 ]; then
  echo "convert-folder.sh: $failed of $count photos failed:" >&2
  sort "$log" >&2
  exit 1
fi
if [ "$converted" -ne 0 ]; then
  echo "convert-folder.sh: xargs ended with status $converted" >&2
  exit 1
fi
