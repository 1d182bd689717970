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

# The converter, the viewer, the disk writer and the encoder, from the
# project's own CMake lists.
emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DJPEG_INCLUDE_DIR="$jpeg/include" -DJPEG_LIBRARY="$jpeg/lib/libjpeg.a" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" > "$out/cmake-configure.log"
cmake --build "$out/cmake" -j "$jobs" --target tilecast_web tilecast_view tilecast_disk_web tilecast_encode

# npm packages by the lock file (the browser driver and axe-core for the
# page's test), and the emulator core, fetched alone and checked against its
# pinned checksum.
(cd web && npm ci --ignore-scripts --no-audit --no-fund)
site=$out/site
rm -rf "$site" && mkdir -p "$site"
./scripts/vice-core.sh "$site/core"
# The site keeps web/'s folders: page/ runs in the page's main thread,
# worker/ in its worker (with the WebAssembly programs it loads), shared/ in
# both.
cp web/index.html "$site/"
cp -R web/page web/worker web/shared "$site/"
cp "$out/cmake/src/web/tilecast.mjs" "$out/cmake/src/web/tilecast.wasm" \
   "$out/cmake/src/web/tilecast_view.mjs" "$out/cmake/src/web/tilecast_view.wasm" \
   "$out/cmake/src/web/tilecast_disk.mjs" "$out/cmake/src/web/tilecast_disk.wasm" \
   "$out/cmake/src/web/tilecast_encode.mjs" "$out/cmake/src/web/tilecast_encode.wasm" "$site/worker/"
# The licences of what the site serves, as the footer links them: the
# project's own and libjpeg-turbo's, which the converter, viewer and encoder
# hold (the emulator core's is core/license.txt).
mkdir -p "$site/licences"
cp LICENSE "$site/licences/tilecast.txt"
cp "$tree/LICENSE.md" "$site/licences/libjpeg-turbo.txt"
cp "$tree/README.ijg" "$site/licences/libjpeg-turbo-README.ijg.txt"
echo "The page is in $site; make web-serve serves it." >&2
