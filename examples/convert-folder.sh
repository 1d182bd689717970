#!/bin/bash
# Converts every .jpg and .jpeg photo in a folder to a .prg, several at once.
# Usage: convert-folder.sh [--prepare] [--jobs N] PHOTOS [OUTPUT]   (OUTPUT defaults to PHOTOS, made if missing)
set -eu

usage='Usage: convert-folder.sh [--prepare] [--jobs N] PHOTOS [OUTPUT]'
refuse() {
  [ -n "$1" ] && printf 'convert-folder.sh: %s\n' "$1" >&2
  printf '%s\n' "$usage" >&2
  exit 2
}
# A folder that is not there, or not a folder: named, without the usage.
fail() {
  printf 'convert-folder.sh: %s\n' "$1" >&2
  exit 2
}

prepare='' jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help)
      printf '%s\n' \
        'Converts every .jpg and .jpeg photo in PHOTOS (any case) with tilecast, several' \
        'at once, into NAME.prg in OUTPUT (by default PHOTOS). A failed photo leaves no' \
        'file and is listed at the end with its exit status; the script then ends with 1.' \
        'OUTPUT is made if it does not exist.' \
        "$usage" \
        '  --prepare   prepare each photo first with prepare.sh (beside this script), and' \
        '              take every picture it reads: .heic .heif .avif .png .webp .gif .tif' \
        '              .tiff .bmp too (without, they are named and left)' \
        '  --jobs N    N conversions at once (default: one per processor)'
      exit 0 ;;
    --prepare) prepare="$(dirname "$0")/prepare.sh"; shift ;;
    --jobs=*) jobs=${1#*=}; shift ;;
    --jobs) [ $# -ge 2 ] || refuse "--jobs needs a value"; jobs=$2; shift 2 ;;
    --) shift; break ;;
    -?*) refuse "unknown option $1" ;;
    *) break ;;
  esac
done
case $jobs in
  '' | *[!0-9]* | 0*) refuse "--jobs takes a whole number from 1, not '$jobs'" ;;
esac
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  refuse ''
fi
photos=$1
output=${2:-$1}
# An option after PHOTOS would otherwise be made into the output folder.
case $output in
  -?*) [ -d "$output" ] || refuse "options come before PHOTOS: $output" ;;
esac
if [ ! -e "$photos" ]; then
  fail "the photos' folder $photos does not exist"
elif [ ! -d "$photos" ]; then
  fail "$photos is not a folder"
elif [ -e "$output" ] && [ ! -d "$output" ]; then
  fail "$output is not a folder"
fi
# tilecast on the PATH, or else the build in the repository the script is in.
tilecast=$(command -v tilecast || true)
built="$(dirname "$0")/../build/tilecast"
if [ -z "$tilecast" ] && [ -x "$built" ]; then
  tilecast=$built
fi
if [ -z "$tilecast" ]; then
  echo "convert-folder.sh: tilecast is neither on PATH nor built in $(dirname "$0")/../build" >&2
  exit 2
fi
if [ -n "$prepare" ] && [ ! -x "$prepare" ]; then
  echo "convert-folder.sh: --prepare needs $prepare" >&2
  exit 2
fi
if [ -n "$prepare" ] && ! { command -v convert && command -v identify; } > /dev/null; then
  echo "convert-folder.sh: --prepare needs ImageMagick's convert and identify on PATH" >&2
  exit 2
fi

# One photo: tilecast writes to a hidden name in the output folder, which
# becomes NAME.prg only when the conversion succeeded, so a failed photo
# leaves no file, and an older NAME.prg stays as it was. With --prepare,
# prepare.sh first writes the prepared photo into the scratch folder, and
# tilecast converts that. The messages of both are passed on with the photo's
# name in front; a failure is logged with its exit status. The worker ends
# with 1, never with tilecast's 255, which would make xargs give up on the
# rest of the folder.
# shellcheck disable=SC2016  # expanded by the worker's own shell
convert_one='
  output=$1 scratch=$2 prepare=$3 tilecast=$4 photo=$5
  name=${photo##*/}
  log="$scratch/failed"
  temporary="$output/.${name%.*}.prg.$$"
  prepared="$scratch/$$.jpg"
  trap '\''rm -f -- "$temporary" "$prepared"; exit 130'\'' HUP INT TERM
  pass_on() {
    [ -n "$1" ] && printf "%s\n" "$1" | tr -d "\r" | while IFS= read -r line; do
      printf "%s: %s\n" "$name" "$line" >&2
    done
  }
  input=$photo
  if [ -n "$prepare" ]; then
    # One thread each: there is already a worker per processor.
    if messages=$(MAGICK_THREAD_LIMIT=1 "$prepare" -- "$photo" 2>&1 > "$prepared"); then
      status=0
    else
      status=$?
    fi
    pass_on "$messages"
    if [ "$status" -ne 0 ]; then
      rm -f -- "$prepared"
      printf "%s: prepare.sh exit status %d\n" "$name" "$status" >> "$log"
      exit 1
    fi
    input=$prepared
  fi
  if messages=$("$tilecast" < "$input" 2>&1 > "$temporary"); then status=0; else status=$?; fi
  pass_on "$messages"
  [ -n "$prepare" ] && rm -f -- "$prepared"
  if [ "$status" -eq 0 ]; then
    mv -f -- "$temporary" "$output/${name%.*}.prg" && exit 0
    status=$?
  fi
  rm -f -- "$temporary"
  printf "%s: exit status %d\n" "$name" "$status" >> "$log"
  exit 1
'

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
log="$scratch/failed"
: > "$log"

# The files in folder $1 that end in .$2, .$3... (in any case), in byte
# order, each ended by a zero byte.
pictures_in() {
  local folder=$1 ending name_tests=()
  shift
  for ending in "$@"; do name_tests+=(-o -iname "*.$ending"); done
  find "$folder" -maxdepth 1 -type f \( "${name_tests[@]:1}" \) -print0 | LC_ALL=C sort -z
}
# The pictures other than JPEGs that prepare.sh reads (ImageMagick, and
# libheif for HEIF's), as their files end.
others='heic heif avif png webp gif tif tiff bmp'

# NAME.jpg and NAME.jpeg (or NAME.JPG) would both become NAME.prg: the first
# of them in byte order is converted, and each later one is a failure that
# names the program it would have replaced.
photo_list=()
declare -A program_from
# shellcheck disable=SC2086  # the endings, word by word
while IFS= read -r -d '' photo; do
  name=${photo##*/}
  program=${name%.*}.prg
  if [ -n "${program_from[$program]+set}" ]; then
    printf '%s: would overwrite %s, the program of %s\n' "$name" "$program" \
      "${program_from[$program]}" >> "$log"
  else
    program_from[$program]=$name
    photo_list+=("$photo")
  fi
done < <(pictures_in "$photos" jpg jpeg ${prepare:+$others})
count=$((${#photo_list[@]} + $(wc -l < "$log")))
# Without --prepare the other pictures are not the converter's: named, so
# that none is left out without a word.
if [ -z "$prepare" ]; then
  left=()
  # shellcheck disable=SC2086  # the endings, word by word
  while IFS= read -r -d '' photo; do left+=("${photo##*/}"); done < <(pictures_in "$photos" $others)
  if [ "${#left[@]}" -gt 0 ]; then
    names=$(printf ', %s' "${left[@]}")
    echo "convert-folder.sh: ${#left[@]} left for --prepare, which converts them too: ${names#, }" >&2
  fi
fi
if [ "$count" -eq 0 ]; then
  if [ -n "$prepare" ]; then
    echo "convert-folder.sh: no picture prepare.sh reads (.jpg .jpeg .${others// / .}) in $photos" >&2
  else
    echo "convert-folder.sh: no .jpg or .jpeg file in $photos" >&2
  fi
  exit 1
fi
if [ ! -d "$output" ]; then
  if ! made=$(mkdir -p -- "$output" 2>&1); then
    fail "cannot make the output folder $output: ${made##*: }"
  fi
fi
converted=0
if [ "${#photo_list[@]}" -gt 0 ]; then
  printf '%s\0' "${photo_list[@]}" |
    xargs -0 -n 1 -P "$jobs" sh -c "$convert_one" sh "$output" "$scratch" "$prepare" "$tilecast" ||
    converted=$?
fi

failed=$(wc -l < "$log")
if [ "$failed" -ne 0 ]; then
  echo "convert-folder.sh: $failed of $count photos failed:" >&2
  LC_ALL=C sort "$log" >&2
  exit 1
fi
if [ "$converted" -ne 0 ]; then
  echo "convert-folder.sh: xargs ended with status $converted" >&2
  exit 1
fi
