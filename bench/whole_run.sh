#!/bin/bash
# Whole runs side by side: tilecast against djpeg decoding the same JPEG to
# RGB, the floor that no converter can go below. Prints, for each picture, the
# median wall time of each, their ratio, and the median peak memory of each;
# for the pictures that tilecast refuses (a store above its ceiling, more
# work than the bytes can hold, too many scans), its own time, peak and status.
#   bench/whole_run.sh [RUNS]      (TILECAST=path times another build's converter)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-21}
build=${BUILD:-build}
tilecast=${TILECAST:-$build/tilecast}

./scripts/install-deps.sh cmake make g++ libjpeg-dev libpng-dev libjpeg-turbo-progs time
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target tilecast make_photo make_claimed >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo() { "$build/bench/make_photo" examples/grace_hopper.jpg "$1" "$2" ${4:-} > "$work/$3.jpg"; }
photo 1 1 1x1
photo 640 480 640x480
photo 6000 4000 6000x4000
# The same pixels, stored progressive: the library then keeps every
# coefficient of the picture, whoever calls it.
jpegtran -progressive "$work/6000x4000.jpg" > "$work/6000x4000-progressive.jpg"
photo 6000 4000 6000x4000-arithmetic arithmetic
photo 6000 4000 6000x4000-progressive-arithmetic progressive-arithmetic
# A phone's 108 megapixels.
photo 12000 9000 12000x9000
# A few hundred bytes whose header claims the largest picture the library
# accepts; the data runs out after the first 8 by 8 pixels. Progressive, or
# in a sequential scan per component, the library would keep 12.9 GB of
# coefficients for it, which tilecast refuses from the header. Baseline or
# arithmetic-coded, the library would decode every claimed block from no
# data (arithmetic-coded, that takes seconds); tilecast stops once the work
# passes what the bytes can hold.
"$build/bench/make_claimed" 65500 65500 > "$work/65500x65500-claimed.jpg"
"$build/bench/make_claimed" 65500 65500 progressive > "$work/65500x65500-progressive-claimed.jpg"
"$build/bench/make_claimed" 65500 65500 multiscan > "$work/65500x65500-multiscan-claimed.jpg"
"$build/bench/make_claimed" 65304 59391 arithmetic > "$work/65304x59391-arithmetic-claimed.jpg"
"$build/bench/make_claimed" 57368 55551 arithmetic > "$work/57368x55551-arithmetic-claimed.jpg"
# Progressive, the last scan repeated: each copy a few bytes, and a pass
# over all its component's blocks (the first claims a 1 GB store, just below
# the ceiling).
"$build/bench/make_claimed" 18900 18900 progressive 1000 > "$work/18900x18900-1000-scans-claimed.jpg"
"$build/bench/make_claimed" 4096 4096 progressive 5000 > "$work/4096x4096-5000-scans-claimed.jpg"
"$build/bench/make_claimed" 8 8 progressive 501 > "$work/8x8-501-scans.jpg"

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Both programs write their output to /dev/null; djpeg ends with 2 after a
# warning, so statuses are not examined while timing.
run_tilecast() { "$tilecast" < "$1" > /dev/null 2>&1 || :; }
run_djpeg() { djpeg -rgb < "$1" > /dev/null 2>&1 || :; }

# Microseconds of one call, from the shell's own clock (no process started).
wall_us() {
  local t0=$EPOCHREALTIME
  "$@"
  local t1=$EPOCHREALTIME
  echo $(( (${t1/./} - ${t0/./}) ))
}

# Peak resident memory in KiB of one run: peak_kb JPEG COMMAND...
peak_kb() {
  local in=$1
  shift
  /usr/bin/time -o "$work/peak" -f %M "$@" < "$in" > /dev/null 2>&1 || :
  cat "$work/peak"
}

printf '%-32s %12s %12s %7s %14s %14s\n' picture "tilecast ms" "djpeg ms" ratio "tilecast peak" "djpeg peak"
row() {
  local name=$1 n=$2 in="$work/$1.jpg" i
  # Every picture here converts; a run that does not would make the row void.
  local size
  size=$("$tilecast" < "$in" 2>/dev/null | wc -c)
  if [ "$size" -ne 22337 ]; then
    echo "$name: tilecast wrote $size bytes, not a program" >&2
    exit 1
  fi
  run_djpeg "$in"  # warm the caches
  : > "$work/tc"; : > "$work/dj"; : > "$work/tm"; : > "$work/dm"
  for ((i = 0; i < n; i++)); do
    # Alternate, so that a change in the machine's load hits both alike.
    wall_us run_tilecast "$in" >> "$work/tc"
    wall_us run_djpeg "$in" >> "$work/dj"
  done
  for ((i = 0; i < (n < 5 ? n : 5); i++)); do
    peak_kb "$in" "$tilecast" >> "$work/tm"
    peak_kb "$in" djpeg -rgb >> "$work/dm"
  done
  awk -v p="$name" -v t="$(median < "$work/tc")" -v d="$(median < "$work/dj")" \
    -v tm="$(median < "$work/tm")" -v dm="$(median < "$work/dm")" \
    'BEGIN { printf "%-32s %12.1f %12.1f %7.3f %10.1f MiB %10.1f MiB\n", p, t / 1000, d / 1000, t / d, tm / 1024, dm / 1024 }'
}
# A picture that tilecast refuses: its time, peak and status alone (djpeg
# would take the 12.9 GB and tens of seconds a run).
refused() {
  local name=$1 n=$2 in="$work/$1.jpg" i status
  status=0
  "$tilecast" < "$in" > /dev/null 2>&1 || status=$?
  if [ "$status" -ne 1 ]; then
    echo "$name: tilecast ended with $status, not 1 (refused)" >&2
    exit 1
  fi
  : > "$work/tc"; : > "$work/tm"
  for ((i = 0; i < n; i++)); do wall_us run_tilecast "$in" >> "$work/tc"; done
  for ((i = 0; i < (n < 5 ? n : 5); i++)); do peak_kb "$in" "$tilecast" >> "$work/tm"; done
  awk -v p="$name" -v t="$(median < "$work/tc")" -v tm="$(median < "$work/tm")" -v s="$status" \
    'BEGIN { printf "%-32s %12.1f %12s %7s %10.1f MiB %14s\n", p, t / 1000, "-", "-", tm / 1024, "(status " s ")" }'
}
row 1x1 "$runs"
row 640x480 "$runs"
row 6000x4000 "$runs"
row 6000x4000-progressive "$runs"
row 6000x4000-arithmetic "$runs"
row 6000x4000-progressive-arithmetic "$runs"
row 12000x9000 "$(( runs < 5 ? runs : 5 ))"
refused 65500x65500-progressive-claimed "$runs"
refused 65500x65500-multiscan-claimed "$runs"
refused 65500x65500-claimed "$runs"
refused 65304x59391-arithmetic-claimed "$runs"
refused 57368x55551-arithmetic-claimed "$runs"
refused 18900x18900-1000-scans-claimed "$runs"
refused 4096x4096-5000-scans-claimed "$runs"
refused 8x8-501-scans "$runs"
echo "(wall time: median of $runs runs each, 5 for the 108-megapixel photo; peak memory: median of 5)"
