#!/bin/sh
# Builds zlib, libpng and libjpeg-turbo as static 64-bit Windows libraries from
# Debian's source packages of the installed versions (or the nearest ones that
# can be fetched), into DIR/libs, with a record of the versions built from.
#   scripts/windows-libraries.sh DIR
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
host=x86_64-w64-mingw32
prefix=$dir/libs
jobs=$(nproc 2>/dev/null || echo 2)

# The installed versions' sources, or where one cannot be fetched the nearest
# that can (debian-source.sh says which, and changes nothing installed).
zlib=$("$root/scripts/debian-source.sh" zlib1g-dev "$dir/sources")
png=$("$root/scripts/debian-source.sh" libpng-dev "$dir/sources")
jpeg=$("$root/scripts/debian-source.sh" libjpeg62-turbo-dev "$dir/sources")

# One line per library: its source package, the version built from and the
# version installed, which the Linux programs link. The Windows tests name
# them when the programs differ.
record() {
  printf '%s %s\n' "$(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p' "$1/debian/changelog")" \
    "$(dpkg-query -W -f='${source:Version}' "$2")"
}
sources=$(record "$zlib" zlib1g-dev; record "$png" libpng-dev; record "$jpeg" libjpeg62-turbo-dev)

# Built once per set of versions built from.
if [ -f "$prefix/source-versions" ] &&
   [ "$(cut -d' ' -f1,2 "$prefix/source-versions")" = "$(echo "$sources" | cut -d' ' -f1,2)" ]; then
  echo "$sources" > "$prefix/source-versions"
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

echo "$sources" > "$prefix/source-versions"
