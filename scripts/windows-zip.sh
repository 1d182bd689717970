#!/bin/sh
# Packs the Windows programs of DIR/tilecast (made by `make windows`) with the
# zip's own README (windows/README.txt) and the program's licence as text and
# the licences of everything linked in, as
# DIR/tilecast-<version>-win64.zip (prints its path).
#   scripts/windows-zip.sh DIR
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/tilecast/CMakeCache.txt")
name=tilecast-$version-win64
stage=$dir/zip/$name
rm -rf "$dir/zip" "$dir/$name.zip"
mkdir -p "$stage/licences"

cmake --install "$dir/tilecast" --prefix "$dir/zip/install" >&2
cp "$dir/zip/install/bin/tilecast.exe" "$dir/zip/install/bin/tilecast-view.exe" \
  "$dir/zip/install/bin/tilecast-disk.exe" "$stage/"
# Notepad before Windows 10 shows a text file right only with CR LF line ends.
sed 's/$/\r/' "$root/windows/README.txt" > "$stage/README.txt"
sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"
for f in "$dir"/libs/licences/*; do
  sed 's/\r*$/\r/' "$f" > "$stage/licences/$(basename "$f")"
done
# The C runtime start-up code of mingw-w64 is linked in too.
sed 's/$/\r/' /usr/share/doc/mingw-w64-x86-64-dev/copyright > "$stage/licences/mingw-w64-runtime.txt"

# The files' dates are the last commit's, they go in in name order, and no
# owner or access time goes with them, so that the same sources give the same
# archive.
epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)
cd "$dir/zip"
find "$name" -exec touch -d "@$epoch" {} +
# shellcheck disable=SC2046
TZ=UTC zip -q -X -D "$dir/$name.zip" $(find "$name" -type f | LC_ALL=C sort)
echo "$dir/$name.zip"
