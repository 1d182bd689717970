#!/bin/sh
# Builds the web page into build-web/site: libjpeg-turbo from Debian's source
# of the installed version (or the nearest that can be fetched), the converter,
# viewer, disk writer and encoder with emcc, the page.
#   scripts/build-web.sh   (make web)
set -eu
cd "$(dirname "$0")/.."
out=$(pwd)/build-web
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Debian's emcc finds its acorn there when node is newer than Debian's own.
export NODE_PATH=/usr/share/nodejs
# The configure checks run their test programs in node, whose fetch of a file
# path fails in node 18 and later; emcmake's own emulator flag is refused by
# node 20.
emulator="node;--no-experimental-fetch"

# libjpeg-turbo as a static wasm library, from the installed version's source
# or, where that cannot be fetched, the nearest that can (debian-source.sh
# says which, and changes nothing installed). Beside the library, a record:
# the source package, the version built from and the version installed,
# which the native converter links; the page's tests name them when the two
# converters differ.
tree=$(./scripts/debian-source.sh libjpeg62-turbo-dev "$out/src")
record=$(printf '%s %s' "$(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p' "$tree/debian/changelog")" \
  "$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)")
jpeg=$out/jpeg
if [ ! -f "$jpeg/lib/libjpeg.a" ] ||
   [ "$(cut -d' ' -f1,2 "$jpeg/source-versions" 2>/dev/null)" != "$(echo "$record" | cut -d' ' -f1,2)" ]; then
  rm -rf "$out/libjpeg" "$jpeg"
  emcmake cmake -S "$tree" -B "$out/libjpeg" -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_SHARED=0 -DWITH_SIMD=0 -DWITH_TURBOJPEG=0 \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" > "$out/libjpeg-configure.log"
  # The library's buffers are sized from size_t: it must be the 32 bits of wasm32.
  grep -q '^#define SIZEOF_SIZE_T  *4$' "$out/libjpeg/jconfigint.h" || {
    echo "libjpeg-turbo's configure did not find a 4-byte size_t; see $out/libjpeg-configure.log" >&2
    exit 1
  }
  cmake --build "$out/libjpeg" -j "$jobs" --target jpeg-static
  mkdir -p "$jpeg/include" "$jpeg/lib"
  cp "$tree/jpeglib.h" "$tree/jmorecfg.h" "$tree/jerror.h" "$out/libjpeg/jconfig.h" "$jpeg/include/"
  cp "$out/libjpeg/libjpeg.a" "$jpeg/lib/"
fi
echo "$record" > "$jpeg/source-versions"
# lcms2 as a static wasm library for the CMYK decoder, the same way.
lcms_tree=$(./scripts/web-lcms2.sh "$out")

# The converter, the viewer, the disk writer and the encoder, from the
# project's own CMake lists.
emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DJPEG_INCLUDE_DIR="$jpeg/include" -DJPEG_LIBRARY="$jpeg/lib/libjpeg.a" \
  -DTILECAST_LCMS2_DIR="$out/lcms2" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" > "$out/cmake-configure.log"
cmake --build "$out/cmake" -j "$jobs" --target tilecast_web tilecast_view tilecast_disk_web tilecast_encode tilecast_cmyk

# npm packages by the lock file (the browser driver and axe-core for the
# page's test), and the emulator core, fetched alone and checked against its
# pinned checksum.
(cd web && npm ci --ignore-scripts --no-audit --no-fund)
site=$out/site
rm -rf "$site" && mkdir -p "$site"
./scripts/vice-core.sh "$site/core"
# The site keeps web/'s folders: one for each of the page's features
# (photos, preparation, conversion, disk, machine) with its page/ (the main
# thread), worker/ (the page's worker) and rules/ (either, no DOM); base/
# beneath them (the start-up, the worker client, the worker's entry); app/
# for the installed site's page parts. The WebAssembly programs sit beside
# the worker modules that load them.
cp web/index.html "$site/"
cp -R web/base web/app web/photos web/preparation web/conversion web/disk web/machine "$site/"
built=$out/cmake/src/web
cp "$built/tilecast.mjs" "$built/tilecast.wasm" \
   "$built/tilecast_view.mjs" "$built/tilecast_view.wasm" "$site/conversion/worker/"
cp "$built/tilecast_disk.mjs" "$built/tilecast_disk.wasm" "$site/disk/worker/"
cp "$built/tilecast_encode.mjs" "$built/tilecast_encode.wasm" "$site/preparation/worker/"
# The CMYK decoder, which the worker fetches only for a photo made for
# printing, and the standard CMYK profile it takes for one without its own:
# Ghostscript's default, as examples/prepare.sh takes it.
cp "$built/tilecast_cmyk.mjs" "$built/tilecast_cmyk.wasm" \
   /usr/share/color/icc/ghostscript/default_cmyk.icc "$site/photos/worker/"
# The licences of what the site serves, as the footer links them: the
# project's own and libjpeg-turbo's, which the converter, viewer and encoder
# hold (the emulator core's is core/license.txt).
mkdir -p "$site/licences"
cp LICENSE "$site/licences/tilecast.txt"
cp "$tree/LICENSE.md" "$site/licences/libjpeg-turbo.txt"
cp "$tree/README.ijg" "$site/licences/libjpeg-turbo-README.ijg.txt"
# lcms2's, in the CMYK decoder; Ghostscript's terms for its CMYK profile.
cp "$lcms_tree/COPYING" "$site/licences/lcms2.txt"
cp /usr/share/doc/libgs-common/copyright "$site/licences/ghostscript-profiles.txt"

# Installable: the manifest, and its icons drawn from the converter's own
# picture of the example photo (docs/grace_hopper.png, tilecast-view's),
# her face cut square; no date goes into the files.
cp web/manifest.webmanifest "$site/"
mkdir -p "$site/icons"
for size in 192 512; do
  convert docs/grace_hopper.png -crop 336x336+8+4 +repage -filter box -resize "${size}x$size" -strip \
    "$site/icons/icon-$size.png"
done

# The service worker, after what it keeps: the page's own files (all but the
# core's program and itself) and the core's, each set with a digest of its
# contents, so that any change of the site is a new version of the worker.
digest() { (cd "$site" && sha256sum "$@") | sha256sum | cut -c1-16; }
json_list() { sed 's/.*/"&"/' | paste -sd, -; }
core_files="core/vice_x64sc_libretro.js core/vice_x64sc_libretro.wasm"
# shellcheck disable=SC2086
page_files=$(cd "$site" && find . -type f ! -name service_worker.js | sed 's|^\./||' | LC_ALL=C sort |
  grep -vxF "$(echo $core_files | tr ' ' '\n')")
# shellcheck disable=SC2086
{
  echo "// Made by scripts/build-web.sh: what this version of the site keeps."
  echo "self.tilecast_site = { build: '$(digest $page_files $core_files)', files: [$(echo "$page_files" | json_list)],"
  echo "  core: { build: '$(digest $core_files)', files: [$(echo $core_files | tr ' ' '\n' | json_list)] } };"
  cat web/service_worker.js
} > "$site/service_worker.js"
echo "The page is in $site; make web-serve serves it." >&2
