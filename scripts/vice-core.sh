#!/bin/sh
# Unpacks the emulator's core, VICE's cycle-exact x64sc compiled to
# WebAssembly (npm package @emulatorjs/core-vice_x64sc), into a directory:
#   scripts/vice-core.sh DIRECTORY   (then holds vice_x64sc_libretro.js and .wasm)
# Installing the package would also install the emulator's web front end, which
# it asks for as "latest" and nothing here uses; so the package's tarball alone
# is fetched with npm pack and checked against the checksum pinned below, as a
# lock file would.
set -eu

package=@emulatorjs/core-vice_x64sc@4.2.3
sha512=80d9d545afda5e6ccc5e9d7eed65dd956ee7231db53b6952da3e1e16de5dba7f14e979d22aca92a6cca0b898a8b652b1cc41adcee13405945d4a787f60941d14

dir=$1
rm -rf "$dir"
mkdir -p "$dir"
tarball=$(cd "$dir" && npm pack --silent "$package")
if ! echo "$sha512  $dir/$tarball" | sha512sum --check --status; then
  echo "$package: the tarball from the registry differs from the pinned checksum" >&2
  rm -rf "$dir"
  exit 1
fi
tar -xzf "$dir/$tarball" -C "$dir" package/vice_x64sc-wasm.data
7z x -y -o"$dir" "$dir/package/vice_x64sc-wasm.data" > /dev/null
rm -rf "$dir/package" "$dir/$tarball"
