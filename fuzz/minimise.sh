#!/bin/sh
# Minimises what fuzz/run.sh found into fuzz/corpus: the smallest set of
# inputs that reaches every path of the queue, each at most 16 KB, so that the
# tests can run every one of them in seconds.
set -eu
cd "$(dirname "$0")/.."
build=build-fuzz
queue="$build/findings/default/queue"
[ -d "$queue" ] || { echo "no queue in $queue: run fuzz/run.sh first" >&2; exit 1; }

export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=256
export AFL_SKIP_CPUFREQ=1
small="$build/small-queue"
rm -rf "$small" "$build/minimised"
mkdir -p "$small"
find "$queue" -maxdepth 1 -type f -size -16k -exec cp {} "$small/" \;
cp fuzz/corpus/* "$small/" 2>/dev/null || true
afl-cmin -i "$small" -o "$build/minimised" -m none -t 5000 -- "$build/tilecast" >/dev/null
rm -f fuzz/corpus/*
# Names by content, so that a file found again keeps its name.
for f in "$build/minimised"/*; do
  cp "$f" "fuzz/corpus/$(sha1sum "$f" | cut -c1-16)"
done
echo "fuzz/corpus: $(ls fuzz/corpus | wc -l) files, $(du -sh fuzz/corpus | cut -f1)"
