#!/bin/sh
# Makes a photo ready for tilecast: upright, cut to the machine's screen's shape, 320 by 200, toned (ImageMagick).
# Usage: prepare.sh [OPTION]... PHOTO > PREPARED.jpg && tilecast < PREPARED.jpg > PHOTO.prg   (--help lists them)
set -eu

usage='Usage: prepare.sh [--screen pal|ntsc|square] [--crop WxH+X+Y] [--brightness B] [--contrast C]'\
' [--saturation S] [--gamma G] PHOTO > PREPARED.jpg'

refuse() {
  printf 'prepare.sh: %s\n%s\n' "$1" "$usage" >&2
  exit 2
}

# A decimal number: digits, perhaps a minus sign in front and a fraction.
is_number() {
  case $1 in
    '' | - | *[!0-9.-]* | ?*-* | *.*.* | *. | .* | -.*) return 1 ;;
  esac
}

is_between() {
  awk -v v="$1" -v low="$2" -v high="$3" 'BEGIN { exit !(v + 0 >= low + 0 && v + 0 <= high + 0) }'
}

# The option's value, if it is a number from $3 to $4.
number_option() {
  if ! is_number "$2" || ! is_between "$2" "$3" "$4"; then
    refuse "$1 takes a number from $3 to $4, not '$2'"
  fi
}

# A count of pixels: digits without a leading zero, few enough for the
# shell's arithmetic.
is_pixels() {
  case $1 in
    '' | *[!0-9]* | 0?* | ??????????*) return 1 ;;
  esac
}

# The shape the machine's screen shows its 320 by 200 pixels in, as the
# whole-number ratio shape_width:shape_height (web/preparation/rules/screen_shape.mjs
# and src/view/screen_shape.h hold the same). The video chip draws its
# pixels at its own dot clock, not at the rate that would make them square
# on a television: a PAL machine's are 0.9365 as wide as they are tall (the
# rate that gives square pixels for a 625-line picture's 288 lines a field,
# 7.375 MHz, half of 14.75, over its dot clock, 7.88 MHz: 0.936, which VICE
# gives as 0.9365), and an NTSC machine's 0.75 (6.136 MHz for a 525-line
# picture's 240, three sevenths of four times the colour carrier, over 8.18
# MHz, four sevenths). So the
# screen shows 1.6 x 0.9365 = 1.4984 (1873:1250) to 1 on PAL, 1.6 x 0.75 =
# 1.2 (6:5) on NTSC, and 1.6 (8:5) where an emulator or a scaler shows the
# pixels square. The photo is cut to that shape and squeezed into 320 by
# 200; the screen widens it back.
screen_shape() {
  case $1 in
    pal) shape_width=1873 shape_height=1250 ;;
    ntsc) shape_width=6 shape_height=5 ;;
    square) shape_width=8 shape_height=5 ;;
    *) return 1 ;;
  esac
}

screen=pal crop='' brightness=0 contrast=0 saturation=100 gamma=1
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help)
      printf '%s\n' 'Makes PHOTO ready for tilecast with ImageMagick: any picture it reads, brought' \
        'into sRGB, turned upright, cut to the shape the machine'"'"'s screen shows, brought' \
        'to 320 by 200 and toned, written as a JPEG on standard output.' "$usage" \
        "  --screen S        the machine's screen, whose shape the photo is cut to: pal" \
        '                    (1.4984:1, the default), ntsc (1.2:1) or square, for an' \
        '                    emulator or scaler that shows the pixels square (1.6:1)' \
        "  --crop WxH+X+Y    the part to keep, in the upright photo's pixels, of the screen's" \
        '                    shape: H within a pixel of W over the shape (default: the' \
        '                    largest such part, from the middle of a wide photo; of a tall' \
        '                    one, 1/3 of the cut above, 2/3 below)' \
        "  --brightness B    -100 to 100, as ImageMagick's -brightness-contrast BxC (0)" \
        '  --contrast C      -100 to 100, the C of -brightness-contrast BxC (0)' \
        '  --saturation S    0 to 200 percent, as -modulate 100,S (100)' \
        '  --gamma G         0.1 to 10, as -gamma G (1)' \
        'PHOTO is any picture ImageMagick reads (JPEG, PNG, WebP, AVIF, HEIC, GIF, TIFF, BMP...;' \
        'of an animation or a multi-page file, its first frame), brought into sRGB through' \
        'its colour profile, transparent parts on black. A HEIC or an AVIF is decoded by' \
        "libheif's heif-convert (libheif-examples), which keeps its profile. A large JPEG" \
        '(a 108 or 200 megapixel phone photo) is read shrunk by 2 to 8 by the JPEG library,' \
        "8 or more of its pixels kept for each screen pixel each way; another picture beyond" \
        "ImageMagick's resource limits is refused." \
        'If the preparation fails, nothing is written and the status is 1 (2 for a bad' \
        'command line).'
      exit 0 ;;
    --screen=* | --crop=* | --brightness=* | --contrast=* | --saturation=* | --gamma=*)
      # --option=value: as --option value.
      option=${1%%=*} value=${1#*=}
      shift
      set -- "$option" "$value" "$@" ;;
    --screen | --crop | --brightness | --contrast | --saturation | --gamma)
      [ $# -ge 2 ] || refuse "$1 needs a value"
      case $1 in
        --screen) screen_shape "$2" || refuse "--screen takes pal, ntsc or square, not '$2'"; screen=$2 ;;
        --crop) crop=$2 ;;
        --brightness) number_option "$1" "$2" -100 100; brightness=$2 ;;
        --contrast) number_option "$1" "$2" -100 100; contrast=$2 ;;
        --saturation) number_option "$1" "$2" 0 200; saturation=$2 ;;
        --gamma) number_option "$1" "$2" 0.1 10; gamma=$2 ;;
      esac
      shift 2 ;;
    --) shift; break ;;
    -?*) refuse "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || refuse "takes one PHOTO, not $#"
screen_shape "$screen"
photo=$1
# ImageMagick would take a name that starts with a dash for an option.
case $photo in -*) photo=./$photo ;; esac
# It is read twice, for its size and then for its pixels.
if [ ! -f "$photo" ] || [ ! -r "$photo" ]; then
  refuse "$1 is not a file that can be read"
fi
for tool in identify convert; do
  command -v "$tool" > /dev/null || refuse "$tool not found: install ImageMagick"
done

# The prepared photo goes to standard output only whole: ImageMagick can
# write a picture and still fail, and a pipe would pass it on.
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
trap 'exit 130' HUP INT TERM

# A HEIF file (a phone's HEIC, an AVIF) is an ISO media file whose first box
# names one of HEIF's brands. ImageMagick's reader drops the colour profile
# inside (an iPhone's Display P3), so libheif's own decoder writes it as a
# PNG that keeps the profile, upright as the file says; the rest goes on
# from that as for any picture.
head=$(dd if="$photo" bs=64 count=1 2> /dev/null | LC_ALL=C tr -c 'a-z0-9' '[.*]')
case $head in
  ????ftyp*heic* | ????ftyp*heix* | ????ftyp*heim* | ????ftyp*heis* | ????ftyp*hevc* | ????ftyp*hevx* | \
    ????ftyp*hevm* | ????ftyp*hevs* | ????ftyp*mif1* | ????ftyp*msf1* | ????ftyp*avif* | ????ftyp*avis*)
    command -v heif-convert > /dev/null || refuse "heif-convert not found: install libheif-examples"
    if ! heif-convert --quiet "$photo" "$scratch/photo.png" > /dev/null; then
      echo "prepare.sh: cannot decode $1 with heif-convert" >&2
      exit 1
    fi
    # A file of several pictures (a burst) gives photo-1.png, photo-2.png...
    photo=$scratch/photo.png
    [ -f "$photo" ] || photo=$scratch/photo-1.png ;;
esac

# The first frame of an animation or a multi-page file; of any other picture,
# all of it.
picture="${photo}[0]"

# identify gives the size as stored; the orientations that turn the photo a
# quarter (EXIF 5 to 8) swap it. The colour space, the profiles and the alpha
# channel say how the photo comes into sRGB.
# Beyond its limits (a PNG over 16000 pixels a side), identify fails
# without a word.
if ! size=$(identify -quiet -ping -format '%w %h %[orientation] %[colorspace] %A %m %[profiles]\n' "$picture") ||
  [ -z "$size" ]; then
  printf 'prepare.sh: %s\n' "cannot read the size of $1" \
    "it is no picture ImageMagick reads, or damaged, or beyond its resource limits here (identify -list resource)" >&2
  exit 1
fi
read -r width height orientation colorspace alpha format profiles << EOF
$size
EOF
stored_width=$width stored_height=$height turned=''
case $orientation in
  LeftTop | RightTop | RightBottom | LeftBottom)
    turned=yes swapped=$width width=$height height=$swapped ;;
esac
photo_size=${width}x$height

if [ -n "$crop" ]; then
  bad_crop="--crop takes WxH+X+Y in whole pixels, not '$crop'"
  case $crop in *x*+*+*) ;; *) refuse "$bad_crop" ;; esac
  crop_width=${crop%%x*} rest=${crop#*x}
  crop_height=${rest%%+*} rest=${rest#*+}
  left=${rest%%+*} top=${rest#*+}
  for count in "$crop_width" "$crop_height" "$left" "$top"; do
    is_pixels "$count" || refuse "$bad_crop"
  done
  if [ "$crop_width" -eq 0 ] || [ "$crop_height" -eq 0 ]; then
    refuse "--crop $crop is empty"
  fi
  if [ $((left + crop_width)) -gt "$width" ] || [ $((top + crop_height)) -gt "$height" ]; then
    refuse "--crop $crop is not inside the upright photo, ${width}x$height"
  fi
  # Rounded to whole pixels, a part of the screen's shape W:H has a height
  # within a pixel of H/W of its width.
  off=$((shape_width * crop_height - shape_height * crop_width))
  if [ "$off" -le "-$shape_width" ] || [ "$off" -ge "$shape_width" ]; then
    low=$((shape_height * crop_width / shape_width))
    high=$(((shape_height * crop_width + shape_width - 1) / shape_width))
    [ "$low" -eq "$high" ] || low="$low or $high"
    refuse "--crop $crop is not of the $screen screen's shape: $crop_width wide is $low high"
  fi
else
  # The largest part of the screen's shape, rounded down, at least a pixel.
  # A wide photo loses the same on both sides; a tall one a third of the cut
  # at the top and two thirds at the bottom, where a portrait has room.
  crop_width=$((height * shape_width / shape_height))
  crop_height=$((width * shape_height / shape_width))
  [ "$crop_width" -le "$width" ] || crop_width=$width
  [ "$crop_height" -le "$height" ] || crop_height=$height
  crop_width=$((crop_width > 0 ? crop_width : 1))
  crop_height=$((crop_height > 0 ? crop_height : 1))
  left=$(((width - crop_width) / 2))
  top=$(((height - crop_height) / 3))
fi

# A phone's 108 or 200 megapixel JPEG is beyond what ImageMagick may hold
# under Debian's limits (/etc/ImageMagick-6/policy.xml: 128 megapixels, 16000
# pixels a side, 256 MiB of memory; -limit only lowers them). The JPEG
# library decodes it shrunk instead, in its own transform, to 4, 3, 2 or 1
# eighths (ImageMagick asks for a half, a third, a quarter or an eighth of
# the size): as far as the crop keeps at least 8 of the photo's pixels for
# each of the screen's each way, so that the filter below still averages as
# many, and further while the photo would be over 16000 pixels a side or 32
# megapixels. A smaller photo is read whole. The crop is then counted in the
# shrunk photo's pixels.
read_size='' shrink=1
if [ "$format" = JPEG ]; then
  eighths=8
  for step in 2:4 3:3 4:2 8:1; do
    if { [ $((crop_width * ${step#*:})) -ge $((8 * 2560)) ] && [ $((crop_height * ${step#*:})) -ge $((8 * 1600)) ]; } ||
      [ $((width * eighths / 8)) -gt 16000 ] || [ $((height * eighths / 8)) -gt 16000 ] ||
      [ $((width * eighths * height * eighths)) -gt $((32000000 * 64)) ]; then
      shrink=${step%:*} eighths=${step#*:}
    else
      break
    fi
  done
  if [ "$shrink" -ge 2 ]; then
    read_size="$((stored_width / shrink))x$((stored_height / shrink))"
    whole_width=$width whole_height=$height
    if ! size=$(identify -quiet -ping -define "jpeg:size=$read_size" -format '%w %h\n' "$picture") ||
      [ -z "$size" ]; then
      echo "prepare.sh: cannot read the size of $1" >&2
      exit 1
    fi
    read -r width height << EOF
$size
EOF
    [ -z "$turned" ] || swapped=$width width=$height height=$swapped
    # Rounded to the nearest shrunk pixel, inside the shrunk photo.
    left=$(((2 * left * width + whole_width) / (2 * whole_width)))
    top=$(((2 * top * height + whole_height) / (2 * whole_height)))
    crop_width=$(((2 * crop_width * width + whole_width) / (2 * whole_width)))
    crop_height=$(((2 * crop_height * height + whole_height) / (2 * whole_height)))
    [ "$crop_width" -ge 1 ] || crop_width=1
    [ "$crop_height" -ge 1 ] || crop_height=1
    [ $((left + crop_width)) -le "$width" ] || left=$((width - crop_width))
    [ $((top + crop_height)) -le "$height" ] || top=$((height - crop_height))
  fi
fi

# Shrinking, Lanczos weighs every pixel of the crop into the screen pixels
# around it, and at exactly 320 by 200 it keeps each pixel as it is. A crop
# narrower than the screen is enlarged with Mitchell's filter instead, which
# does not ring around edges the way Lanczos does when it enlarges.
filter=Lanczos
[ "$crop_width" -ge 320 ] || filter=Mitchell

# The converter takes a JPEG's numbers as sRGB. A photo with a colour profile
# (a phone's Display P3, a camera's Adobe RGB) is converted into sRGB through
# it, by lcms, as a colour-managed viewer shows it: relative colorimetric,
# with black point compensation, so that the darkest shadow stays black. A
# CMYK (or YCCK) JPEG without a profile goes through a standard one for
# printing; its inks read as red, green and blue would give a negative. Any
# other photo without a profile is sRGB already, as the web takes it; a
# greyscale one stays grey. All before the crop and the tone, which then act
# on what the eye saw.
srgb_profile=/usr/share/color/icc/sRGB.icc
cmyk_profile=/usr/share/color/icc/ghostscript/default_cmyk.icc
need_profile() {
  [ -r "$1" ] || refuse "$1 not found: install $2"
}
# ImageMagick hands some pictures over in another colour space (a HEIC or an
# AVIF as YCbCr, a linear PNG as RGB): their numbers are made sRGB's first.
into_srgb=''
case $colorspace in sRGB | Gray | CMYK) ;; *) into_srgb='-colorspace sRGB' ;; esac
case $colorspace:$profiles in
  *icc* | *icm*) through="-profile $srgb_profile" ;;
  CMYK:*)
    need_profile "$cmyk_profile" libgs-common
    through="-profile $cmyk_profile -profile $srgb_profile" ;;
  *) through='' ;;
esac
if [ -n "$through" ]; then
  need_profile "$srgb_profile" icc-profiles-free
  into_srgb="$into_srgb -intent relative -black-point-compensation $through"
fi
# The picture sits on the machine's screen, which is black where it is not.
flatten=''
[ "$alpha" = False ] || flatten='-background black -alpha remove -alpha off'

# ImageMagick 6 leaves a mirrored quarter turn (EXIF 7) with its page moved,
# which -crop would count from: +repage first. 4:4:4 at quality 95 keeps the
# colour detail that the converter's colours are chosen from.
# shellcheck disable=SC2086  # each holds whole words: the profiles' paths have no spaces
if ! convert ${read_size:+-define "jpeg:size=$read_size"} "$picture" $into_srgb $flatten -auto-orient +repage \
  -crop "${crop_width}x${crop_height}+${left}+${top}" +repage \
  -filter "$filter" -resize '320x200!' \
  -brightness-contrast "${brightness}x${contrast}" -modulate "100,$saturation" -gamma "$gamma" \
  -strip -sampling-factor 1x1 -quality 95 "jpg:$scratch/prepared.jpg" 2> "$scratch/messages"; then
  cat "$scratch/messages" >&2
  if grep -q -e 'exceeds limit' -e 'resources exhausted' "$scratch/messages"; then
    echo "prepare.sh: $1, $photo_size, is more than ImageMagick's resource limits here let it hold" >&2
    [ "$format" = JPEG ] || echo "prepare.sh: as a JPEG, it would be read shrunk; or make it smaller first" >&2
  else
    echo "prepare.sh: ImageMagick could not prepare $1" >&2
  fi
  exit 1
fi
cat "$scratch/messages" >&2
cat "$scratch/prepared.jpg"
