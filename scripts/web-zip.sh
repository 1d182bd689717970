#!/bin/sh
# Packs the built site (build-web/site, made by `make web`) with its notes on
# serving it (web/README.txt) and tilecast's licence as
# build-web/tilecast-site-<version>.zip (prints its path).
#   scripts/web-zip.sh   (make web-zip)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-web
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/cmake/CMakeCache.txt")
name=tilecast-site-$version
stage=$out/zip/$name
rm -rf "$out/zip" "$out/$name.zip"
mkdir -p "$out/zip"
# The site carries the licences of all it holds already: licences/ (tilecast's
# and libjpeg-turbo's, in the converter, viewer and encoder) and
# core/license.txt (the emulator core's, from its npm package).
cp -R "$out/site" "$stage"
cp "$root/web/README.txt" "$stage/README.txt"
cp "$root/LICENSE" "$stage/LICENSE.txt"

# The files' dates are the last commit's, they go in in name order, and no
# owner or access time goes with them, so that the same sources give the same
# archive.
epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)
cd "$out/zip"
find "$name" -exec touch -d "@$epoch" {} +
# shellcheck disable=SC2046
TZ=UTC zip -q -X -D "$out/$name.zip" $(find "$name" -type f | LC_ALL=C sort)
echo "$out/$name.zip"
