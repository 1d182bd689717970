#!/bin/sh
# Builds lcms2 as a static WebAssembly library for the page's CMYK decoder, from Debian's source of the installed version.
#   scripts/web-lcms2.sh OUT   (build-web.sh calls it; OUT/lcms2/{include,lib,source-versions}; prints the source tree)
set -eu
cd "$(dirname "$0")/.."
out=$1
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# The installed version's source, or the nearest that can be fetched
# (debian-source.sh says which); liblcms2-2 is the library ImageMagick, and
# so examples/prepare.sh, converts colours with. The record beside the
# library is that of libjpeg-turbo's: the source package, the version built
# from and the version installed.
tree=$(./scripts/debian-source.sh liblcms2-2 "$out/src")
record=$(printf '%s %s' "$(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p' "$tree/debian/changelog")" \
  "$(dpkg-query -W -f='${source:Version}' liblcms2-2)")
lcms=$out/lcms2
if [ ! -f "$lcms/lib/liblcms2.a" ] ||
   [ "$(cut -d' ' -f1,2 "$lcms/source-versions" 2>/dev/null)" != "$(echo "$record" | cut -d' ' -f1,2)" ]; then
  rm -rf "$lcms" "$out/lcms2-objects"
  mkdir -p "$out/lcms2-objects" "$lcms/include" "$lcms/lib"
  # The library's own sources, as its build compiles them, without threads
  # (the page's worker runs one transform at a time).
  for source in "$tree"/src/*.c; do echo "$source"; done |
    xargs -P "$jobs" -I{} sh -c 'emcc -O3 -DCMS_NO_PTHREADS=1 -I"$1/include" -c "$2" -o "$3/$(basename "$2" .c).o"' \
      sh "$tree" {} "$out/lcms2-objects"
  emar rcs "$lcms/lib/liblcms2.a" "$out/lcms2-objects"/*.o
  cp "$tree/include/lcms2.h" "$lcms/include/"
fi
echo "$record" > "$lcms/source-versions"
echo "$tree"
