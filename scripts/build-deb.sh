#!/bin/sh
# Builds the Debian package of the last commit with dpkg-buildpackage (which
# runs the tests) in DIR, and fails if lintian finds an error or a warning.
#   scripts/build-deb.sh DIR [JOBS]   (prints the .deb's path)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
jobs=${2:-1}

# dpkg-buildpackage writes its results beside the source tree: a copy of the
# last commit inside DIR keeps them there, and keeps anything uncommitted out.
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "build-deb: the package is built from the last commit; uncommitted changes are not in it" >&2
fi
rm -rf "$dir"
mkdir -p "$dir/commit"
dir=$(cd "$dir" && pwd)
git -C "$root" archive HEAD | tar -x -C "$dir/commit"

# The package's version is the program's: the changelog must have an entry
# for the version CMake builds before a package of it is made.
cmake_version=$(sed -n 's/^project(tilecast VERSION \([^ )]*\).*/\1/p' "$dir/commit/CMakeLists.txt")
version=$(dpkg-parsechangelog -l "$dir/commit/debian/changelog" -S Version)
if [ "${version%-*}" != "$cmake_version" ]; then
  echo "debian/changelog is at $version, CMakeLists.txt's project() at $cmake_version:" \
       "add an entry for $cmake_version-1 to debian/changelog (dch -v $cmake_version-1)" >&2
  exit 1
fi
source=$dir/tilecast-$cmake_version
mv "$dir/commit" "$source"

# The build dependencies, as debian/control names them, first alternative.
# shellcheck disable=SC2046
"$root/scripts/install-deps.sh" $(awk '
    /^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
    on && /^[ \t]/ { print; next }
    { on = 0 }' "$source/debian/control" |
  tr ',' '\n' | tr -d ' \t' | sed 's/|.*//; s/[[(<].*//; s/^debhelper-compat$/debhelper/')

# terse: the compiler's command lines and every passing test's output stay
# out of the log; a failing test's output is still shown in full.
(cd "$source" && DEB_BUILD_OPTIONS="terse ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b -J"$jobs")

arch=$(dpkg-architecture -q DEB_HOST_ARCH)
changes=$dir/tilecast_${version}_$arch.changes
# The .changes names the .deb, the debug symbols' package and the .buildinfo;
# lintian checks each of them. The one tag left out asks the first changelog
# entry to close the bug that announced the package to Debian's archive: this
# package is built by its users from this tree and never uploaded there, so
# there is no such bug (as the tag's own explanation allows).
lintian --fail-on error,warning --display-info --suppress-tags initial-upload-closes-no-bugs "$changes" >&2
echo "$dir/tilecast_${version}_$arch.deb"
