#!/bin/sh
# Builds zlib, libpng and libjpeg-turbo as static 64-bit Windows libraries from
# Debian's source packages of the installed versions, into DIR/libs.
#   scripts/windows-libraries.sh DIR
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
host=x86_64-w64-mingw32
prefix=$dir/libs
jobs=$(nproc 2>/dev/null || echo 2)

# The installed versions' sources; the script may move a package whose
# installed version's source cannot be fetched (it says so).
zlib=$("$root/scripts/debian-source.sh" zlib1g-dev "$dir/sources")
png=$("$root/scripts/debian-source.sh" libpng-dev "$dir/sources")
jpeg=$("$root/scripts/debian-source.sh" libjpeg62-turbo-dev "$dir/sources")

# Built once per set of versions.
versions=$(for tree in "$zlib" "$png" "$jpeg"; do
  sed -n "1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p" "$tree/debian/changelog"
done)
if [ -f "$prefix/versions" ] && [ "$(cat "$prefix/versions")" = "$versions" ]; then
  exit 0
fi
rm -rf "$prefix" "$dir/zlib" "$dir/libpng" "$dir/libjpeg-turbo"
mkdir -p "$prefix" "$dir/zlib" "$dir/libpng"

# Each library with the build system Debian uses for it.
( cd "$dir/zlib"
  CHOST=$host CC=$host-gcc-win32 "$zlib/configure" --static --prefix="$prefix"
  make -j "$jobs" install ) >&2

( cd "$dir/libpng"
  "$png/configure" --host=$host CC=$host-gcc-win32 --prefix="$prefix" \
    --disable-shared --enable-static CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
  make -j "$jobs" install ) >&2

# With its SIMD code, as Debian builds it for amd64.
cmake -S "$jpeg" -B "$dir/libjpeg-turbo" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DWITH_TURBOJPEG=0 -DWITH_SIMD=1 -DREQUIRE_SIMD=1 >&2
cmake --build "$dir/libjpeg-turbo" -j "$jobs" --target install >&2

# Their licences travel with the programs.
mkdir -p "$prefix/licences"
cp "$zlib/LICENSE" "$prefix/licences/zlib.txt"
cp "$png/LICENSE" "$prefix/licences/libpng.txt"
cp "$jpeg/LICENSE.md" "$prefix/licences/libjpeg-turbo.md"
cp "$jpeg/README.ijg" "$prefix/licences/libjpeg-turbo-README.ijg.txt"

echo "$versions" > "$prefix/versions"
