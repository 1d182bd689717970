#!/bin/sh
# Unpacks Debian's source package of exactly the installed version of a binary
# package, so that a cross build compiles the same library code as the host
# (moving the installed packages to another version if that one's source cannot
# be fetched, see below).
#   scripts/debian-source.sh BINARY-PACKAGE DIRECTORY   (prints the source tree's path)
set -eu

binary=$1
dir=$2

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

# The archive (or the mirror this machine reaches) may no longer hold the
# source of the installed build: a release keeps only its newest builds, and a
# mirror may serve a suite's binaries without their sources. Then take the
# newest version whose source can actually be fetched and move the binary
# package, with every installed package built from the same source, to exactly
# that version, so that host and cross builds still share one source.

# Unpacks the source of version $1 into the current directory; fails if apt
# cannot fetch all of its files.
fetch() {
  apt-get source -q --only-source "$source=$1" >&2
}

# The source's unpacked tree, and the version its changelog names.
tree_of() {
  upstream=${1#*:}
  echo "$source-${upstream%-*}"
}
tree_version() {
  sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$1/debian/changelog" 2>/dev/null
}

# Source versions the archive offers, newest first.
source_versions() {
  remaining=$(apt-cache showsrc --only-source "$source" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  while [ -n "$remaining" ]; do
    newest=""
    for v in $remaining; do
      if [ -z "$newest" ] || dpkg --compare-versions "$v" gt "$newest"; then newest=$v; fi
    done
    echo "$newest"
    remaining=$(printf '%s\n' "$remaining" | grep -vxF "$newest" || true)
  done
}

# The installed packages built from this source version.
installed_siblings() {
  dpkg-query -W -f='${binary:Package}\t${source:Package}\t${source:Version}\t${db:Status-Abbrev}\n' |
    awk -F'\t' -v s="$source" -v v="$1" '$2 == s && $3 == v && $4 ~ /^ii/ { print $1 }'
}

# The archive's version of binary package $1 built from source version $2.
binary_version() {
  apt-cache show "$1" 2>/dev/null | awk -v s="$2" '
    function check() { if (v != "" && (sv == "" ? v : sv) == s) { print v; found = 1; exit } v = ""; sv = "" }
    /^Version: / { v = $2 }
    /^Source: / { sv = ($3 ~ /^\(/) ? substr($3, 2, length($3) - 2) : "" }
    /^$/ { check() }
    END { if (!found) check() }'
}

mkdir -p "$dir"
cd "$dir"
installed=$(dpkg-query -W -f='${source:Version}' "$binary")
tree=$(tree_of "$installed")
if [ "$(tree_version "$tree")" = "$installed" ]; then
  echo "$(pwd)/$tree"
  exit 0
fi
rm -rf "$tree"
if fetch "$installed"; then
  [ "$(tree_version "$tree")" = "$installed" ] || { echo "apt-get source did not unpack $tree" >&2; exit 1; }
  echo "$(pwd)/$tree"
  exit 0
fi

siblings=$(installed_siblings "$installed")
echo "the source of $source $installed cannot be fetched; looking for the newest version whose source can" >&2
for version in $(source_versions); do
  [ "$version" = "$installed" ] && continue
  # Every installed sibling must exist in that version too.
  moves=""
  for package in $siblings; do
    v=$(binary_version "$package" "$version")
    [ -n "$v" ] || { moves=""; break; }
    moves="$moves $package=$v"
  done
  [ -n "$moves" ] || continue
  rm -rf "$(tree_of "$version")"
  fetch "$version" || continue
  tree=$(tree_of "$version")
  [ "$(tree_version "$tree")" = "$version" ] || { echo "apt-get source did not unpack $tree" >&2; exit 1; }
  if [ "$(id -u)" -ne 0 ]; then
    echo "the source of $source $version can be fetched, that of the installed $installed cannot." >&2
    echo "As root, move the installed packages to it with: apt-get install --allow-downgrades$moves" >&2
    exit 1
  fi
  # This can take a package back from a security update to the one before
  # it: said loudly, since it is the price of building from a source at hand.
  echo "moving$moves (from $installed, whose source this machine cannot fetch)" >&2
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends --allow-downgrades $moves >&2
  echo "$(pwd)/$tree"
  exit 0
done
echo "no version of $source in the archive has a source this machine can fetch" >&2
exit 1
