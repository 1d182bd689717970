#!/bin/bash
# How near what the machine shows comes to the photo, for the default preparation and a few others, over real photos.
#   bench/preparation_quality.sh [SCREEN]   (pal by default; prints a table in Markdown)
set -eu
cd "$(dirname "$0")/.."
screen=${1:-pal}
build=${BUILD:-build}

# Real photographs, each with its licence: the example portrait (public
# domain, in the repository) and four that scikit-image's Debian package
# ships: a portrait (NASA, public domain), a cat's fur (fine detail), a
# coffee cup on wood (CC0 both) and a rocket's launch (SpaceX, public domain).
./scripts/install-deps.sh cmake make g++ libjpeg-dev libpng-dev imagemagick icc-profiles-free python3-skimage
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "$(nproc)" --target tilecast tilecast-view > /dev/null
data=/usr/lib/python3/dist-packages/skimage/data
photos="examples/grace_hopper.jpg $data/astronaut.png $data/chelsea.png $data/coffee.png $data/rocket.jpg"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# The preparations compared: prepare.sh's default and a few others. "linear"
# is the default with the shrink in linear light, ImageMagick's -colorspace
# RGB around the resize: prepare.sh's own command, that step changed.
variants='default linear contrast+10 contrast+20 saturation+20 saturation+40'
prepared() {  # variant photo > prepared.jpg
  case $1 in
    default) examples/prepare.sh --screen "$screen" "$2" ;;
    contrast+*) examples/prepare.sh --screen "$screen" --contrast "${1#contrast+}" "$2" ;;
    saturation+*) examples/prepare.sh --screen "$screen" --saturation "$((100 + ${1#saturation+}))" "$2" ;;
    linear)
      convert "$2" -strip -colorspace sRGB -crop "$(crop_of "$2")" +repage -colorspace RGB -filter Lanczos \
        -resize '320x200!' -colorspace sRGB -sampling-factor 1x1 -quality 95 jpg:- ;;
  esac
}

# prepare.sh's default crop for the screen, as WxH+X+Y.
crop_of() {
  case $screen in pal) w=1873 h=1250 ;; ntsc) w=6 h=5 ;; *) w=8 h=5 ;; esac
  identify -format '%w %h\n' "$1[0]" | awk -v sw="$w" -v sh="$h" '{
    cw = int($2 * sw / sh); if (cw > $1) cw = $1
    ch = int($1 * sh / sw); if (ch > $2) ch = $2
    printf "%dx%d+%d+%d\n", cw, ch, int(($1 - cw) / 2), int(($2 - ch) / 3) }'
}

# For each photo: what the eye would see of the crop, shrunk in linear light
# to the picture's size as the screen shows it (tilecast-view --screen
# --scale 1), and the machine's picture of each preparation, both frames
# mixed, drawn the same way.
for photo in $photos; do
  name=$(basename "${photo%.*}")
  for variant in $variants; do
    prepared "$variant" "$photo" > "$work/$name.$variant.jpg"
    "$build/tilecast" -q < "$work/$name.$variant.jpg" > "$work/$name.$variant.prg"
    "$build/tilecast-view" --screen "$screen" --scale 1 < "$work/$name.$variant.prg" > "$work/$name.$variant.png"
  done
  size=$(identify -format '%wx%h' "$work/$name.default.png")
  convert "$photo" -strip -colorspace sRGB -crop "$(crop_of "$photo")" +repage -colorspace RGB -filter Lanczos \
    -resize "$size!" -colorspace sRGB -depth 8 "$work/$name.photo.png"
done

# The measures (scikit-image): both pictures blurred by a Gaussian of one
# pixel in linear light, as the eye and the screen's spot smooth the
# machine's pixels, then compared in CIELAB: the mean CIEDE2000 over the
# pixels, and the SSIM of the lightness L* alone (data range 100).
/usr/bin/python3 - "$work" "$variants" $photos << 'EOF'
import os, sys
import numpy as np
from skimage import color, filters, io, metrics

work, variants, photos = sys.argv[1], sys.argv[2].split(), sys.argv[3:]

def seen(path):
    rgb = io.imread(path)[..., :3].astype(float) / 255
    linear = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    linear = filters.gaussian(linear, sigma=1, channel_axis=-1)
    srgb = np.where(linear <= 0.0031308, linear * 12.92, 1.055 * np.clip(linear, 0, 1) ** (1 / 2.4) - 0.055)
    return color.rgb2lab(np.clip(srgb, 0, 1))

names = [os.path.splitext(os.path.basename(p))[0] for p in photos]
results = {}
for name in names:
    photo = seen(os.path.join(work, f'{name}.photo.png'))
    for variant in variants:
        shown = seen(os.path.join(work, f'{name}.{variant}.png'))
        de = float(np.mean(color.deltaE_ciede2000(photo, shown)))
        ssim = float(metrics.structural_similarity(photo[..., 0], shown[..., 0], data_range=100))
        results[name, variant] = (de, ssim)

print('| preparation | ' + ' | '.join(names) + ' | mean |')
print('|---|' + '---|' * (len(names) + 1))
for variant in variants:
    cells = [f'{results[n, variant][0]:.2f} / {results[n, variant][1]:.3f}' for n in names]
    de = np.mean([results[n, variant][0] for n in names])
    ssim = np.mean([results[n, variant][1] for n in names])
    print(f'| {variant} | ' + ' | '.join(cells) + f' | **{de:.2f} / {ssim:.3f}** |')
print()
print('Each cell: mean CIEDE2000 (lower is nearer) / SSIM of L* (higher is nearer).')
EOF
