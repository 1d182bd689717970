#!/bin/sh
# Whole runs side by side: tilecast against djpeg decoding the same JPEG to
# RGB, the floor that no converter can go below. Prints the median wall time
# of each, their ratio, and the peak memory of each.
#   bench/whole_run.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-21}
build=${BUILD:-build}

./scripts/install-deps.sh cmake make g++ libjpeg-dev libpng-dev libjpeg-turbo-progs time
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target tilecast make_photo >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_photo" examples/grace_hopper.jpg 640 480 > "$work/640x480.jpg"
"$build/bench/make_photo" examples/grace_hopper.jpg 6000 4000 > "$work/6000x4000.jpg"

now_ns() { date +%s%N; }

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_kb() { /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -n 1; }

printf '%-10s %14s %14s %7s %16s %16s\n' photo "tilecast ms" "djpeg ms" ratio "tilecast peak" "djpeg peak"
for photo in 640x480 6000x4000; do
  in="$work/$photo.jpg"
  tc="$build/tilecast < $in > /dev/null"
  dj="djpeg -ppm < $in > /dev/null"
  sh -c "$tc"; sh -c "$dj"  # warm the caches
  : > "$work/tc"; : > "$work/dj"
  i=0
  while [ "$i" -lt "$runs" ]; do
    # Alternate, so that a change in the machine's load hits both alike.
    t0=$(now_ns); sh -c "$tc"; t1=$(now_ns); sh -c "$dj"; t2=$(now_ns)
    echo $(( (t1 - t0) / 1000 )) >> "$work/tc"
    echo $(( (t2 - t1) / 1000 )) >> "$work/dj"
    i=$((i + 1))
  done
  tc_us=$(median < "$work/tc"); dj_us=$(median < "$work/dj")
  awk -v p="$photo" -v t="$tc_us" -v d="$dj_us" -v tm="$(peak_kb "$tc")" -v dm="$(peak_kb "$dj")" \
    'BEGIN { printf "%-10s %14.1f %14.1f %7.3f %13s KB %13s KB\n", p, t / 1000, d / 1000, t / d, tm, dm }'
done
echo "(median of $runs runs each; each time includes starting a shell)"
