#!/bin/sh
# Runs the Windows programs of DIR/tilecast under Wine against the Linux
# build and checks their zip, then the same tests on DIR/text-streams, which
# must fail them.
#   scripts/windows-test.sh TEST-EXECUTABLE DIR WINE
set -eu

tests=$1
dir=$(cd "$2" && pwd)
export TILECAST_WINE="$3"
TILECAST_WINDOWS_OBJDUMP=$(command -v x86_64-w64-mingw32-objdump)
export TILECAST_WINDOWS_OBJDUMP
export TILECAST_WINDOWS_SOURCES="$dir/libs/source-versions"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/tilecast/CMakeCache.txt")
export TILECAST_WINDOWS_ZIP="$dir/tilecast-$version-win64.zip"
# A private Windows directory, no debug output, and no offer to install
# Mono or Gecko (nothing here needs them, and there is no display to ask on).
export WINEPREFIX="$dir/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || "$TILECAST_WINE" wineboot --init

TILECAST_WINDOWS_PROGRAMS="$dir/tilecast" "$tests"

# The negative control. It must fail where binary mode matters, the example
# photo through both programs, and pass where no stream carries a byte that
# text mode changes, which shows that Wine itself ran. (The zip holds the
# other build.)
log=$dir/text-streams.log
if TILECAST_WINDOWS_PROGRAMS="$dir/text-streams" "$tests" --gtest_filter=-WindowsZip.* > "$log" 2>&1; then
  echo "the build without binary mode passed: the tests do not show that it matters" >&2
  exit 1
fi
for expected in \
  "[  FAILED  ] Inputs/ConverterUnderWine.SameAsLinux/example_photo," \
  "[  FAILED  ] Programs/ViewerUnderWine.SamePngAsLinux/example_photo," \
  "[       OK ] Inputs/ConverterUnderWine.SameAsLinux/empty" \
  "[       OK ] Inputs/ConverterUnderWine.SameAsLinux/text_file"; do
  if ! grep -qF "$expected" "$log"; then
    echo "the build without binary mode did not give: $expected" >&2
    exit 1
  fi
done
echo "Negative control: the build without binary mode was rejected, as it must be (log: $log):"
sed -n '/tests, listed below:/,/FAILED TESTS/p' "$log" | grep -v ' tests, listed below' | sed -n 's/^\[  FAILED  \] \([^,]*\).*/  rejected: \1/p'
