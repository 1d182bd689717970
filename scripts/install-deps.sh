#!/bin/sh
# Installs the Debian packages that building and testing need, if any is
# missing. As root it runs apt-get itself; otherwise it prints the command
# to run as root.
set -eu

packages="$*"
missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -q
  # shellcheck disable=SC2086
  apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
else
  # A fresh Debian has no sudo: the hint is the command for root, however
  # the user becomes root.
  echo "Missing packages:$missing. As root, run:" >&2
  echo "  $(cd "$(dirname "$0")" && pwd)/install-deps.sh$missing" >&2
  exit 1
fi
