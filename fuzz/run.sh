#!/bin/sh
# Fuzzes a whole run of tilecast through standard input with AFL++, the
# executable built with coverage instrumentation and both sanitizers.
#   fuzz/run.sh [SECONDS]     (default 600)
# Findings are in build-fuzz/findings/default/{crashes,hangs}; the queue can be
# minimised into fuzz/corpus with fuzz/minimise.sh.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=build-fuzz

# afl++ compiles with clang-14, whose sanitizer runtime is only recommended,
# not a dependency: it is named here so that apt installs it.
./scripts/install-deps.sh cmake make clang libjpeg-dev libpng-dev afl++ libclang-rt-14-dev
# The converter's ceiling on the JPEG library's coefficient store, lowered
# (see below).
CC=afl-clang-fast CXX=afl-clang-fast++ AFL_USE_ASAN=1 AFL_USE_UBSAN=1 \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTILECAST_TESTS=OFF \
  -DTILECAST_COEFFICIENT_CEILING_MIB=64 >/dev/null
AFL_USE_ASAN=1 AFL_USE_UBSAN=1 cmake --build "$build" -j "$(nproc)" --target tilecast make_seeds >/dev/null

rm -rf "$build/seeds" "$build/findings"
mkdir -p "$build/seeds"
"$build/fuzz/make_seeds" "$build/seeds"
cp fuzz/corpus/* "$build/seeds/" 2>/dev/null || true

# The converter holds a row at a time, and stops decoding once the work
# passes what the input's bytes can hold (a few hundred bytes can claim
# billions of pixels), so a huge claimed picture costs it little. What grows
# with the picture is the JPEG library's store of coefficients for a
# progressive (or other multi-scan) picture, which the converter refuses from
# the header above its ceiling: 1 GiB, which still takes a second to fill.
# This build lowers the ceiling to 64 MiB (the store of a 22-megapixel
# progressive photo), so that every run is quick and none needs more than
# that and a few megabytes of rows; larger claims end with the converter's
# own message, the path a user's run takes. The sanitizer's allocator then
# refuses any block above 128 MB as a crash: a bounded run never asks for one
# (its largest is one component's store), so such a request is a finding,
# not an input to pass over. A bounded run of an input this small takes well
# under half a second even instrumented; the seeds that claim seconds of
# work (make_seeds) took far longer than the time limit before the bound, so
# a run that the bound misses is a hang.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=0:max_allocation_size_mb=128
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=0
export AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
afl-fuzz -i "$build/seeds" -o "$build/findings" -V "$seconds" -m none -t 1000 \
  -- "$build/tilecast" >"$build/afl.log" 2>&1 || true

stats="$build/findings/default/fuzzer_stats"
if [ ! -f "$stats" ]; then
  echo "afl-fuzz did not run; see $build/afl.log" >&2
  tail -n 20 "$build/afl.log" >&2
  exit 1
fi
stat() { sed -n "s/^$1 *: *//p" "$stats"; }
echo "executions: $(stat execs_done)"
echo "paths found: $(stat corpus_count)"
echo "coverage: $(stat bitmap_cvg)"
echo "crashes: $(stat saved_crashes)"
echo "hangs: $(stat saved_hangs)"
