#!/bin/sh
# The page's figures: the size of what it loads (raw and gzip), the time from
# a photo's drop to its preview in headless Chromium and the longest stall of
# the page's main thread meanwhile, the emulator's start (the longest stall
# of the main thread from Run to its tenth frame), the renderer's memory
# over ten rounds of Run and Close on the emulator, the page's peak memory, for a
# 12-megapixel photo how soon the preview follows a change of its
# preparation and the main thread's longest stall while the user drags, and
# for three such photos chosen at once the time until their disk is made,
# and the memory the page holds over a long session with large photos.
#   bench/web_page.sh [RUNS]   (after make web)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD:-build}
site=build-web/site

./scripts/install-deps.sh cmake make g++ libjpeg-dev chromium gzip
[ -f "$site/worker/tilecast.wasm" ] || { echo "no $site; run make web first" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target make_photo >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size_line() { printf '%-34s %9d %9d\n' "$1" "$(cat "$2" | wc -c)" "$(gzip -9c "$2" | wc -c)"; }
printf '%-34s %9s %9s\n' file bytes gzip
for f in $(cd "$site" && echo index.html page/*.css page/*.mjs shared/*.mjs worker/*.mjs worker/*.wasm); do
  size_line "$f" "$site/$f"
done
( cd "$site" && cat index.html page/*.css page/*.mjs shared/*.mjs worker/*.mjs worker/*.wasm ) > "$work/page"
size_line "the page without the emulator" "$work/page"
for f in core/vice_x64sc_libretro.js core/vice_x64sc_libretro.wasm; do size_line "$f" "$site/$f"; done

"$build/bench/make_photo" examples/grace_hopper.jpg 6000 4000 > "$work/6000x4000.jpg"
cp examples/grace_hopper.jpg "$work/example.jpg"
set --
i=0
while [ "$i" -lt "$runs" ]; do set -- "$@" "$work/example.jpg" "$work/6000x4000.jpg"; i=$((i + 1)); done
node tests/web/drive_page.mjs "$site" "$work/out" --c64 0 --rounds 10 "$@" > /dev/null

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
figure() { node -p "Math.round(require('$work/out/$2/result.json').$1)"; }
for photo in 0 1; do
  n=$photo
  while [ "$n" -lt $((2 * runs)) ]; do figure preview_ms "$n"; n=$((n + 2)); done > "$work/times-$photo"
  n=$photo
  while [ "$n" -lt $((2 * runs)) ]; do figure max_stall_ms "$n"; n=$((n + 2)); done > "$work/stalls-$photo"
done
echo
echo "drop to preview, median of $runs: example photo (512x600) $(median < "$work/times-0") ms, 6000x4000 photo $(median < "$work/times-1") ms"
echo "longest main-thread stall meanwhile, median: example photo $(median < "$work/stalls-0") ms, 6000x4000 photo $(median < "$work/stalls-1") ms"
echo "renderer after each of 10 rounds of Run and Close: $(node -p "require('$work/out/memory.json').rounds_rss_bytes.map((b) => Math.round(b / 1048576)).join(' ')") MB"
echo "the emulator's start: longest main-thread stall from Run to its tenth frame $(node -p "Math.round(require('$work/out/c64/machine.json').start_stall_ms)") ms (steps shown: $(node -p "require('$work/out/c64/machine.json').start_steps.join(', ')"))"
echo "peak memory of the page's renderer process: $(node -p "Math.round(require('$work/out/memory.json').renderer_peak_bytes / 1048576)") MB"

# The preparation, live: 20 changes of the crop, each waited for, then drags.
"$build/bench/make_photo" examples/grace_hopper.jpg 4000 3000 > "$work/4000x3000.jpg"
# (The driver's other steps take a PNG and the start of a HEIC file.)
{ printf '\000\000\000\030ftypheic\000\000\000\000mif1heic'; head -c 4072 /dev/zero; } > "$work/IMG_0001.HEIC"
node tests/web/drive_prepared_page.mjs "$site" "$work/live" \
  "$work/example.jpg" "$work/example.jpg" "$work/4000x3000.jpg" docs/grace_hopper.png "$work/IMG_0001.HEIC" > /dev/null
node -e '
  const { live } = require(process.argv[1]);
  const sorted = [...live.follow_ms].sort((a, b) => a - b);
  const median = (sorted[9] + sorted[10]) / 2;
  console.log(`12-megapixel photo: the preview follows a change of the crop in ${Math.round(median)} ms` +
    ` (median of ${sorted.length}; ${Math.round(sorted[0])} to ${Math.round(sorted[sorted.length - 1])})`);
  const stalls = Object.entries(live.stall_ms).map(([drag, ms]) => `${drag.replace("_", " ")} ${Math.round(ms)} ms`);
  console.log(`longest stall of the main thread while dragging: ${stalls.join(", ")}`);
' "$work/live/result.json"

# The memory held over a long session (drive_memory.mjs): a 24-megapixel
# photo in view, 40 quick tone changes, 20 photos listed, each brought into
# view, all removed. The figures are the proportional set sizes (PSS, from
# /proc/PID/smaps_rollup) of this run's own renderer and GPU processes,
# summed, each measured with the page settled and its garbage collected.
for n in $(seq 1 19); do cp "$work/4000x3000.jpg" "$work/listed-$n.jpg"; done
node tests/web/drive_memory.mjs "$site" "$work/memory" --removed-within 50 --wait-limit 60 \
  "$work/example.jpg" "$work/6000x4000.jpg" "$work"/listed-*.jpg > /dev/null
node -e '
  const r = require(process.argv[1]);
  const mb = (key) => Math.round(r[key] / 1048576);
  console.log(`renderer and GPU processes (PSS): no photo ${mb("empty.pss")} MB; 24-megapixel photo in view ` +
    `${mb("in_view.pss")} MB; over 40 quick tone changes at most ${mb("tone.peak_pss")} MB ` +
    `(resident high-water marks summed ${mb("tone.peak_rss")} MB), then ${mb("tone.pss")} MB`);
  console.log(`20 photos listed (19 of 12 megapixels) ${mb("listed.pss")} MB; after bringing each into view ` +
    `${mb("switched.pss")} MB; all removed ${mb("removed.pss")} MB at once, ${mb("removed_idle.pss")} MB ` +
    `${r["removed_idle.seconds"]} s later (the compositor idle)`);
' "$work/memory/result.json"

# Several photos at once: three of 12 megapixels chosen together (the disk
# page's driver, whose other steps take small photos).
for name in one two three; do cp "$work/4000x3000.jpg" "$work/$name.jpg"; done
cp "$work/example.jpg" "$work/ONE.jpeg"
for name in four five six seven; do cp "$work/example.jpg" "$work/$name.jpg"; done
printf '{"three": ["%s", "%s", "%s"], "duplicate": "%s", "more": ["%s", "%s", "%s", "%s"]}\n' \
  "$work/one.jpg" "$work/two.jpg" "$work/three.jpg" "$work/ONE.jpeg" \
  "$work/four.jpg" "$work/five.jpg" "$work/six.jpg" "$work/seven.jpg" > "$work/disk.json"
node tests/web/drive_disk_page.mjs "$site" "$work/disk" "$work/disk.json" > /dev/null
node -e '
  const { three } = require(process.argv[1]);
  console.log(`three 4000x3000 photos chosen at once: all three on the disk after ${Math.round(three.ms)} ms;` +
    ` longest stall of the main thread meanwhile ${Math.round(three.max_stall_ms)} ms`);
' "$work/disk/result.json"
