#!/bin/sh
# The page's figures, each the median of RUNS runs (default 5) with its range,
# in headless Chromium: the size of what it loads (raw and gzip), what each
# visit transfers (the first, its first Run, a later one), the time
# from a photo's choice to its preview, the emulator's start (the steps it
# shows, and to its tenth frame), the renderer's memory over ten rounds of
# Run and Close, for a 12-megapixel photo how soon the preview follows a
# change of its preparation (and five changes in a row, and "As it is"
# turned on, off and on again, none waited for), for three such photos chosen at once the time
# until their disk is made, and throughout the main thread's longest stall
# (the page's tests check which thread does the work; how long the main
# thread waits depends on the machine, so it is measured here and printed
# with the machine it was measured on); and, once, the memory the page
# holds over a long session with large photos; and the machine's start as a
# person meets it: Run to the picture, the longest main-thread task, and
# its frames a second after, at the processor's speed and slowed 4x.
#   bench/web_page.sh [RUNS]   (after make web)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD:-build}
site=build-web/site

./scripts/install-deps.sh cmake make g++ libjpeg-dev chromium gzip
[ -f "$site/conversion/worker/tilecast.wasm" ] || { echo "no $site; run make web first" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target make_photo >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size_line() { printf '%-34s %9d %9d\n' "$1" "$(cat "$2" | wc -c)" "$(gzip -9c "$2" | wc -c)"; }
printf '%-34s %9s %9s\n' file bytes gzip
# The page's own files, in their folders by feature, without the emulator.
page_files=$(cd "$site" && find . \( -path ./core -o -path ./licences -o -path ./icons \) -prune -o -type f \
  \( -name '*.html' -o -name '*.webmanifest' -o -name '*.js' -o -name '*.css' -o -name '*.mjs' -o -name '*.wasm' \) -print |
  sed 's|^\./||' | LC_ALL=C sort)
for f in $page_files; do size_line "$f" "$site/$f"; done
( cd "$site" && cat $page_files ) > "$work/page"
size_line "the page without the emulator" "$work/page"
for f in core/vice_x64sc_libretro.js core/vice_x64sc_libretro.wasm; do size_line "$f" "$site/$f"; done

# What each visit transfers from make web-serve's server (compressed, with
# validators): with the page's service worker, and with the browser
# refusing it. The same bytes every run, so measured once.
node tests/web/drive_transfers.mjs "$site" examples/grace_hopper.jpg > "$work/transfers.json"
echo
echo "bytes transferred (headers and bodies), with the service worker / without it:"
for visit in first_visit:"first visit, a photo converted" first_run:"its first Run" \
             later_visit:"a later visit, a photo and Run"; do
  key=${visit%%:*}
  printf '  %-34s %9d / %d\n' "${visit#*:}" \
    "$(node -p "require('$work/transfers.json').service_worker.$key")" \
    "$(node -p "require('$work/transfers.json').without.$key")"
done

"$build/bench/make_photo" examples/grace_hopper.jpg 6000 4000 > "$work/6000x4000.jpg"
"$build/bench/make_photo" examples/grace_hopper.jpg 4000 3000 > "$work/4000x3000.jpg"
cp examples/grace_hopper.jpg "$work/example.jpg"
# The preparation's driver also takes a PNG and a HEIC file the browser cannot draw.
cp docs/grace_hopper.png "$work/picture.png"
{ printf '\000\000\000\030ftypheic\000\000\000\000mif1heic'; head -c 4072 /dev/zero | tr '\000' Z; } > "$work/photo.heic"

# The median of the numbers on standard input, rounded, and their range:
#   summary [UNIT [WHAT]]   (ms and runs unless told)
summary() {
  sort -n | awk -v unit="${1:-ms}" -v what="${2:-runs}" '{ v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.0f %s (%.0f to %.0f, %d %s)\n", m, unit, v[1], v[NR], NR, what }'
}
# The number at the path (JavaScript) of each JSON file named.
figures() {
  field=$1
  shift
  for file in "$@"; do node -p "require('$file').$field"; done
}

for name in one two three; do cp "$work/4000x3000.jpg" "$work/$name.jpg"; done
printf '{"three": ["%s", "%s", "%s"]}\n' "$work/one.jpg" "$work/two.jpg" "$work/three.jpg" > "$work/disk.json"

# The machine, and how busy it is before the runs.
machine="$(nproc) cores of $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), load before the runs\
 $(cut -d ' ' -f 1-3 /proc/loadavg), $(chromium --version 2>/dev/null || echo chromium)"

# Each run in fresh browsers: the two photos, then ten rounds of the
# machine; the preparation, live; three photos to their disk.
i=0
while [ "$i" -lt "$runs" ]; do
  node tests/web/drive_page.mjs "$site" "$work/page-$i" --c64 0 --rounds 10 "$work/example.jpg" "$work/6000x4000.jpg" > /dev/null
  node tests/web/drive_prepared_page.mjs "$site" "$work/live-$i" \
    "$work/example.jpg" "$work/example.jpg" "$work/4000x3000.jpg" "$work/picture.png" "$work/photo.heic" > /dev/null
  node tests/web/drive_disk_page.mjs --three "$site" "$work/disk-$i" "$work/disk.json" > /dev/null
  node tests/web/drive_protocol.mjs "$site" "$work/protocol-$i" "$work/4000x3000.jpg" 5 > /dev/null
  i=$((i + 1))
done

echo
echo "measured on $machine"
for photo in 0:"example photo (512x600)" 1:"6000x4000 photo"; do
  n=${photo%%:*}
  echo "${photo#*:}, choice to preview: $(figures preview_ms "$work"/page-*/"$n"/result.json | summary);" \
    "longest main-thread stall meanwhile $(figures max_stall_ms "$work"/page-*/"$n"/result.json | summary)"
done
echo "the emulator's first start: Run to a running machine $(figures start_ms "$work"/page-*/c64/machine.json | summary);" \
  "longest main-thread stall from Run to its tenth frame $(figures start_stall_ms "$work"/page-*/c64/machine.json | summary)" \
  "(steps shown: $(node -p "require('$work/page-0/c64/machine.json').start_steps.join(', ')"))"
echo "the emulator again, Run to a running machine:" \
  "$(figures "starts.map((s) => s.ms).join('\\n')" "$work"/page-*/memory.json | summary ms rounds);" \
  "longest stall $(figures "starts.map((s) => s.max_stall_ms).join('\\n')" "$work"/page-*/memory.json | summary ms rounds)"
echo "renderer after each of 10 rounds of Run and Close, first run:" \
  "$(node -p "require('$work/page-0/memory.json').rounds_rss_bytes.map((b) => Math.round(b / 1048576)).join(' ')") MB"
echo "peak memory of the page's renderer process: $(figures 'renderer_peak_bytes / 1048576' "$work"/page-*/memory.json | summary MB)"

# How the machine showed its frames in each run, counted: "3 paced, 2 mixed (missed)".
shown() {
  key=$1
  shift
  node -e 'const runs = {};
    for (const file of process.argv.slice(2)) {
      const { mode, reason } = require(file)[process.argv[1]].pace ?? { mode: "unpaced, by its own time" };
      const way = reason ? `${mode} (${reason})` : mode;
      runs[way] = (runs[way] ?? 0) + 1;
    }
    console.log(Object.entries(runs).map(([way, n]) => `${n} ${way}`).join(", "));' "$key" "$@"
}

# The machine as a person meets it (drive_machine_start.mjs): Run pressed
# until the picture is up, on a first visit and on a later one (the core
# kept by the service worker and compiled while the page was idle); the
# longest main-thread task meanwhile (PerformanceObserver's longtask); the
# machine's frames a second over three seconds of the picture and how it
# showed them; each at the processor's own speed and slowed 4x by CDP.
for slow in 1 4; do
  i=0
  while [ "$i" -lt "$runs" ]; do
    node tests/web/drive_machine_start.mjs "$site" "$work/start-$slow-$i" examples/grace_hopper.jpg --slow "$slow" > /dev/null
    i=$((i + 1))
  done
  starts=$(ls "$work"/start-"$slow"-*/start.json)
  for visit in first:"first visit" later:"later visit, its start begun while idle"; do
    key=${visit%%:*}
    # shellcheck disable=SC2086
    echo "processor ${slow}x, $(echo "${visit#*:}"): Run to the picture $(figures "$key.run_to_picture_ms" $starts | summary);" \
      "longest main-thread task meanwhile $(figures "$key.longest_task_ms" $starts | summary);" \
      "tasks over 200 ms $(figures "$key.tasks_over_200_ms.length" $starts | summary tasks);" \
      "then $(figures "$key.fps" $starts | summary 'frames a second');" \
      "shown: $(shown "$key" $starts)"
  done
done

# The preparation, live: 20 changes of the crop a run, each waited for, then drags.
echo "12-megapixel photo, a change of the crop to its preview:" \
  "$(figures "live.follow_ms.join('\\n')" "$work"/live-*/result.json | summary ms changes)"
for drag in crop_drag corner_drag slider_drag; do
  echo "longest main-thread stall, $(echo "$drag" | tr _ ' '): $(figures "live.stall_ms.$drag" "$work"/live-*/result.json | summary)"
done

# Several photos at once: three of 12 megapixels chosen together.
echo "three 4000x3000 photos chosen at once, all three on the disk: $(figures three.ms "$work"/disk-*/result.json | summary);" \
  "longest main-thread stall $(figures three.max_stall_ms "$work"/disk-*/result.json | summary)"

# Changes in a row, none waited for (drive_protocol.mjs), in the page's one worker.
echo "12-megapixel photo, five tone changes in a row, the first to the last one's picture:" \
  "$(figures "rounds.map((r) => r.changes_to_picture_ms).join('\\n')" "$work"/protocol-*/result.json | summary ms rounds)"
echo "the same photo, \"As it is\" checked, unchecked and checked again, to its picture:" \
  "$(figures as_is.changes_to_picture_ms "$work"/protocol-*/result.json | summary)"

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
    `${r["removed_idle.seconds"]} s later (the compositor idle; resident, as that wait counts it: ` +
    `${mb("empty.rss")} MB with no photo, ${mb("removed_idle.rss")} MB then)`);
' "$work/memory/result.json"
