#!/bin/sh
# Unpacks Debian's source package of exactly the installed version of a binary
# package, so that a cross build compiles the same library code as the host.
#   scripts/debian-source.sh BINARY-PACKAGE DIRECTORY   (prints the source tree's path)
set -eu

binary=$1
dir=$2

version=$(dpkg-query -W -f='${Version}' "$binary")
source=$(dpkg-query -W -f='${source:Package}' "$binary")

# apt needs a deb-src entry to fetch sources. The one added mirrors the
# machine's own Debian entries (same URIs, suites, components and keyring),
# so nothing is trusted that the machine does not trust already.
list=/etc/apt/sources.list.d/tilecast-deb-src.sources
have_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! have_deb_src; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt has no deb-src entry. As root, run: $0 $*" >&2
    exit 1
  fi
  tmp=$(mktemp)
  {
    # deb822 stanzas of Debian's own archive, with deb-src as their type.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$list" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /URIs:[^\n]*debian\.org/ && /Types:[^\n]*deb/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
    # One-line entries, turned into stanzas.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      awk '$1 == "deb" && $0 ~ /debian\.org/ {
             opts = ""; i = 2
             if ($2 ~ /^\[/) { opts = $2; i = 3; while (opts !~ /\]$/) { i++; opts = opts " " $(i - 1) } }
             printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
             for (j = i + 2; j <= NF; j++) printf " %s", $j
             printf "\n"
             if (match(opts, /signed-by=[^] ]+/)) printf "Signed-By: %s\n", substr(opts, RSTART + 10, RLENGTH - 10)
             printf "\n" }' "$f"
    done
  } > "$tmp"
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "no Debian entry found in apt's sources to mirror" >&2
    exit 1
  fi
  chmod 644 "$tmp"
  mv "$tmp" "$list"
  apt-get -o DPkg::Lock::Timeout=600 update -q >&2
fi

# The archive keeps only the newest build of a release's package. When the
# installed one has been superseded, its source is gone: move the binary to
# the archive's version, so that host and cross builds still share one source.
if ! apt-cache showsrc --only-source "$source" 2>/dev/null | grep -qx "Version: $version"; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "the source of $binary $version is no longer in the archive. As root, run: $0 $*" >&2
    exit 1
  fi
  echo "$binary $version is superseded in the archive; upgrading it" >&2
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends --only-upgrade "$binary" >&2
  version=$(dpkg-query -W -f='${Version}' "$binary")
fi

mkdir -p "$dir"
cd "$dir"
upstream=${version#*:}
upstream=${upstream%-*}
tree="$source-$upstream"
if [ ! -d "$tree" ]; then
  apt-get source -q --only-source "$source=$version" >&2
fi
[ -d "$tree" ] || { echo "apt-get source did not unpack $tree" >&2; exit 1; }
echo "$(pwd)/$tree"
