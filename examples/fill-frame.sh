#!/bin/sh
# Crops a photo to the screen's shape, 8:5, so that tilecast fills the screen;
# writes the JPEG on standard output. Usage: fill-frame.sh PHOTO | tilecast
set -eu

if [ $# -ne 1 ]; then
  echo "Usage: fill-frame.sh PHOTO > CROPPED.jpg" >&2
  exit 2
fi
photo=$1
size=$(identify -format '%w %h' "$photo")
width=${size% *}
height=${size#* }

# tilecast shrinks a photo to fit 320 by 200 and never enlarges it, so the
# crop keeps at least that much of a side when the photo has it: a photo
# narrower than 320 (or lower than 200) loses only height (or width), and a
# photo that fits the screen already is left as it is. The cut-off rounds
# down, which still covers the last row and column of the shrunk picture.
crop_width=$((height * 8 / 5 > 320 ? height * 8 / 5 : 320))
crop_width=$((crop_width < width ? crop_width : width))
crop_height=$((width * 5 / 8 > 200 ? width * 5 / 8 : 200))
crop_height=$((crop_height < height ? crop_height : height))
if [ "$crop_width" -eq "$width" ] && [ "$crop_height" -eq "$height" ]; then
  exec cat -- "$photo"
fi

# A wide photo loses the same on both sides; a tall one loses a third of the
# cut at the top and two thirds at the bottom, where a portrait has room.
left=$(((width - crop_width) / 2))
top=$(((height - crop_height) / 3))
exec convert "$photo" -crop "${crop_width}x${crop_height}+${left}+${top}" +repage -quality 95 jpg:-
