#!/bin/sh
# Unpacks Debian's source package of the installed version of a binary package,
# so that a cross build compiles the same library code as the host. Where that
# version's source cannot be fetched it takes the newest one that can of the
# same upstream release (else of any release) and says so on standard error.
# It never installs, upgrades or downgrades a package.
#   scripts/debian-source.sh BINARY-PACKAGE DIRECTORY   (prints the source tree's path)
set -eu

binary=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)

source=$(dpkg-query -W -f='${source:Package}' "$binary")
installed=$(dpkg-query -W -f='${source:Version}' "$binary")

# apt needs a deb-src entry to fetch sources. The one added mirrors the
# machine's own Debian entries (same URIs, suites, components and keyring),
# so nothing is trusted that the machine does not trust already. Where apt
# keeps its source lists is apt's to say (and with no answer, set -u stops).
eval "$(apt-config shell sources_list Dir::Etc::sourcelist/f sources_parts Dir::Etc::sourceparts/d)"
parts=${sources_parts%/}
list=$parts/tilecast-deb-src.sources
have_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' "$sources_list" "$parts/"
}
if ! have_deb_src; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt has no deb-src entry. As root, run: $0 $*" >&2
    exit 1
  fi
  tmp=$(mktemp)
  {
    # deb822 stanzas of Debian's own archive, with deb-src as their type.
    for f in "$parts"/*.sources; do
      [ -f "$f" ] && [ "$f" != "$list" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /URIs:[^\n]*debian\.org/ && /Types:[^\n]*deb/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
    # One-line entries, turned into stanzas.
    for f in "$sources_list" "$parts"/*.list; do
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
# mirror may serve a suite's binaries without their sources. Then the build
# takes the nearest source it can fetch and the installed packages stay as
# they are: the cross builds' tests against the native one show whether the
# difference matters.

# The unpacked tree of version $1, and the version its changelog names.
tree_of() {
  upstream=${1#*:}
  echo "$dir/$source-${upstream%-*}"
}
tree_version() {
  sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$1/debian/changelog" 2>/dev/null
}

# Fetches and unpacks the source of version $1 in a directory of its own, and
# only then puts it in place of the tree there was: a failed attempt leaves
# that as it was.
scratch=""
trap '[ -z "$scratch" ] || rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP
fetch() {
  scratch=$(mktemp -d "$dir/fetch.XXXXXX")
  if ! (cd "$scratch" && apt-get source -q --only-source "$source=$1" >&2); then
    rm -rf "$scratch"
    scratch=""
    return 1
  fi
  got=$scratch/$(basename "$(tree_of "$1")")
  if [ "$(tree_version "$got")" != "$1" ]; then
    echo "apt-get source did not unpack $source $1 as $(basename "$got")" >&2
    exit 1
  fi
  rm -rf "$(tree_of "$1")"
  mv "$got" "$(tree_of "$1")"
  rm -rf "$scratch"
  scratch=""
}

# Succeeds once the tree holds version $1: already there, or fetched.
take() {
  [ "$(tree_version "$(tree_of "$1")")" = "$1" ] || fetch "$1"
}

# Source versions the archive lists, newest first.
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

if take "$installed"; then
  tree_of "$installed"
  exit 0
fi

# The upstream release is the version without its Debian revision: its
# Debian builds differ by packaging and backported fixes only.
release=${installed%-*}
others=$(source_versions | grep -vxF "$installed" || true)
for pass in same-release any-release; do
  for version in $others; do
    if [ "${version%-*}" = "$release" ]; then
      [ "$pass" = same-release ] || continue
      why="the newest version of the same upstream release (${release#*:}) whose source can be fetched"
    else
      [ "$pass" = any-release ] || continue
      why="the newest version whose source can be fetched, as that of no other version of upstream release ${release#*:} can"
    fi
    take "$version" || continue
    echo "$source $installed is installed, but its source cannot be fetched here; building from the source of $version, $why. The installed packages are left as they are." >&2
    tree_of "$version"
    exit 0
  done
done
listed=""
[ -z "$others" ] || listed=" ($(printf '%s\n' "$others" | paste -sd ' ' -))"
echo "no source of $source can be fetched here: neither that of the installed $installed nor that of any other version apt lists$listed" >&2
exit 1
