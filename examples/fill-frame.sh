#!/bin/sh
# The photo cut to the screen's shape and brought to its size: prepare.sh with its defaults.
# Usage: fill-frame.sh PHOTO | tilecast > PHOTO.prg
set -eu

if [ $# -ne 1 ]; then
  echo "Usage: fill-frame.sh PHOTO > CROPPED.jpg" >&2
  exit 2
fi
exec "$(dirname "$0")/prepare.sh" -- "$1"
