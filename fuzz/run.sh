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
CC=afl-clang-fast CXX=afl-clang-fast++ AFL_USE_ASAN=1 AFL_USE_UBSAN=1 \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTILECAST_TESTS=OFF >/dev/null
AFL_USE_ASAN=1 AFL_USE_UBSAN=1 cmake --build "$build" -j "$(nproc)" --target tilecast make_seeds >/dev/null

rm -rf "$build/seeds" "$build/findings"
mkdir -p "$build/seeds"
"$build/fuzz/make_seeds" "$build/seeds"
cp fuzz/corpus/* "$build/seeds/" 2>/dev/null || true

# The converter holds a row at a time, so a huge claimed picture costs it
# little. The JPEG library's store of coefficients for a progressive (or other
# multi-scan) picture is still the picture's size, up to tens of gigabytes for
# a claimed 65500 x 65500, and it is filled and walked scan by scan, which
# takes seconds. The sanitizer's allocator refuses any block above 64 MB (a
# 24-megapixel photo's blocks are smaller), so that such inputs end at once
# with the library's "Insufficient memory" and a real hang stands out.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=64
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=0
export AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
afl-fuzz -i "$build/seeds" -o "$build/findings" -V "$seconds" -m none -t 2000 \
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
