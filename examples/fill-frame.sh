#!/bin/sh
# The photo cut to the screen's shape and brought to its size: prepare.sh with its defaults.
# Usage: fill-frame.sh PHOTO | tilecast > PHOTO.prg
set -eu

usage='Usage: fill-frame.sh PHOTO > CROPPED.jpg'
case ${1:-} in
  -h | --help)
    printf '%s\n' 'Cuts PHOTO to the screen'"'"'s shape (a PAL one'"'"'s), upright, brings it to 320 by 200 and' \
      'writes it as a JPEG on standard output: prepare.sh with its defaults.' "$usage"
    exit 0 ;;
esac
if [ $# -ne 1 ]; then
  echo "$usage" >&2
  exit 2
fi
exec "$(dirname "$0")/prepare.sh" -- "$1"
