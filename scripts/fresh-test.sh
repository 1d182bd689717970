#!/bin/sh
# Runs the README's commands as a newcomer would, on a fresh root file system
# of this machine's Debian release (debootstrap's minbase variant): only git
# and make are installed, the repository is cloned at its committed state, and
# each command must install whatever else it needs itself. After `make deb`,
# the package is installed, used and purged on a copy of the fresh root as
# debootstrap made it, where apt must fetch everything the package needs.
#   scripts/fresh-test.sh [COMMAND...]   (default: the README's commands)
# Prints the time of each step. Needs root (debootstrap, mount, chroot).
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)

# The README's commands, in its order.
[ "$#" -gt 0 ] || set -- "make demo" "make test" "make emulator-test" "make deb"

if [ "$(id -u)" -ne 0 ]; then
  echo "A fresh root file system needs root. As root, run: $top/scripts/fresh-test.sh" >&2
  exit 1
fi
./scripts/install-deps.sh debootstrap git

release=$(. /etc/os-release && echo "$VERSION_CODENAME")
# The Debian entries apt uses here (mirror, suite, component), whatever the
# format of its sources: the fresh system gets the same, and nothing else.
sources=$(apt-cache policy | awk '$2 ~ /^https?:\/\/[^\/]*debian\.org\// && $NF == "Packages" {
            split($3, s, "/"); print "deb " $2 " " s[1] " " s[2] }' | sort -u)
mirror=$(echo "$sources" | awk -v r="$release" '$3 == r { print $2; exit }')
if [ -z "$mirror" ]; then
  echo "apt has no Debian entry for $release to build from" >&2
  exit 1
fi

# In the build tree: a root file system with the build and Chromium in it
# takes about 2 GB, more than a small /tmp may hold.
mkdir -p build-fresh
work=$(mktemp -d "$top/build-fresh/run.XXXXXX")
root="$work/root"
# Where the package is installed: debootstrap's root before anything else.
clean_root="$work/clean-root"
# The mounts inside the new roots, innermost first: /proc, /sys and /dev from
# here, and any that debootstrap left behind.
mounts_inside() {
  findmnt -rn -o TARGET | awk -v r="$work/" 'index($0, r) == 1' | sort -r
}
cleanup() {
  status=$?
  trap - EXIT INT TERM HUP
  if [ "$status" -ne 0 ]; then
    echo "fresh-test: failed in: $current" >&2
  fi
  for m in $(mounts_inside); do
    umount "$m" 2>/dev/null || umount -l "$m" || true
  done
  # Never delete through a mount that is still there.
  if [ -n "$(mounts_inside)" ]; then
    echo "fresh-test: $work still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

steps=""
current="setting up"
step() {
  name=$1
  current=$name
  shift
  printf "=== %s\n" "$name" >&2
  t0=$(date +%s)
  "$@"
  t=$(( $(date +%s) - t0 ))
  steps="$steps$(printf '%6d s  %s' "$t" "$name")
"
  printf "=== %s: %d s\n" "$name" "$t" >&2
}

# Everything run inside starts from a root login's environment, not this one's.
inside_of() {
  chroot "$1" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c "$2"
}
inside() {
  inside_of "$root" "$1"
}

# /proc, /sys, and /dev with /dev/pts and /dev/shm under it; what happens to
# them in there does not reach back.
mount_system() {
  mount -t proc proc "$1/proc"
  mount -t sysfs sysfs "$1/sys"
  mount --rbind /dev "$1/dev"
  mount --make-rslave "$1/dev"
}

bootstrap() {
  debootstrap --variant=minbase "$release" "$root" "$mirror" > "$work/debootstrap.log" ||
    { tail -n 20 "$work/debootstrap.log" >&2; return 1; }
  echo "$sources" > "$root/etc/apt/sources.list"
  # As chroot build tools do: the host's resolver and certificate bundle. The
  # bundle serves until Debian's ca-certificates is installed, which makes it
  # anew from its own authorities and the local ones; so the host's
  # certificates also go in as local ones, one a file, as that tool wants them.
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/etc/ssl/certs" "$root/usr/local/share/ca-certificates"
  cp -L /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
  awk -v dir="$root/usr/local/share/ca-certificates" '
    /-----BEGIN CERTIFICATE-----/ { n++; file = sprintf("%s/host-%03d.crt", dir, n) }
    file { print > file }
    /-----END CERTIFICATE-----/ { close(file); file = "" }' /etc/ssl/certs/ca-certificates.crt
  cp -a "$root" "$clean_root"
  mount_system "$root"
}

# The README's first step, without even the packages apt would recommend.
first_packages() {
  inside 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends git make' \
    > "$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; return 1; }
}

clone() {
  # The committed state only: what is not committed does not land.
  git bundle create "$root/root/tilecast.bundle" HEAD 2>/dev/null
  inside 'git -c advice.detachedHead=false clone -q /root/tilecast.bundle /root/tilecast && rm /root/tilecast.bundle'
  if [ -d ../shared ]; then
    cp -r ../shared "$root/root/shared"
  fi
}

# The package, as a Debian user installs it, on the root that has none of the
# build's packages; the photo converted by the build's program (`make demo`'s,
# or without it the package build's own) to compare.
package_install() {
  mount_system "$clean_root"
  cp "$root"/root/tilecast/build/deb/tilecast_*.deb "$root/root/tilecast/examples/grace_hopper.jpg" "$clean_root/tmp/"
  inside 'cd /root/tilecast && built=build/tilecast && { [ -x $built ] || built=$(echo build/deb/*/obj-*/tilecast); } &&
    $built < examples/grace_hopper.jpg' > "$clean_root/tmp/built.prg"
  inside_of "$clean_root" 'export DEBIAN_FRONTEND=noninteractive && apt-get update -q &&
    apt-get install -y -q --no-install-recommends man-db' > "$work/apt-clean.log" 2>&1 ||
    { tail -n 20 "$work/apt-clean.log" >&2; return 1; }
  inside_of "$clean_root" 'cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./tilecast_*.deb' >&2
}

package_use() {
  inside_of "$clean_root" 'cd /tmp && /usr/bin/tilecast < grace_hopper.jpg > installed.prg &&
    cmp built.prg installed.prg && /usr/bin/tilecast-view < installed.prg > installed.png &&
    echo "/usr/bin/tilecast: the same $(wc -c < installed.prg) bytes as the build" &&
    man tilecast' >&2
}

# After the purge, no file of the .deb is left, and of its folders only those
# that other packages own too.
package_purge() {
  inside_of "$clean_root" 'cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tilecast' >&2
  inside_of "$clean_root" 'left=0
    for entry in $(dpkg-deb --fsys-tarfile /tmp/tilecast_*.deb | tar -t | sed "s|^\.||; s|/$||"); do
      [ -n "$entry" ] && [ -e "$entry" ] || continue
      [ -d "$entry" ] && dpkg-query -S "$entry" >/dev/null 2>&1 && continue
      echo "left after apt-get purge: $entry"
      left=1
    done
    exit $left' >&2
}

step "debootstrap --variant=minbase $release" bootstrap
step "apt-get install git make" first_packages
step "git clone" clone
for command in "$@"; do
  step "$command" inside "cd /root/tilecast && $command"
  if [ "$command" = "make deb" ]; then
    step "apt-get install ./tilecast_*.deb, on a root with none of the build's packages" package_install
    step "/usr/bin/tilecast and man tilecast" package_use
    step "apt-get purge tilecast" package_purge
  fi
done

echo "fresh $release, the README's commands as root:" >&2
printf '%s' "$steps" >&2
