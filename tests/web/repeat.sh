#!/bin/sh
# Runs the page's browser tests (built already) N times in a row and prints each run's passes and failures, then the total:
#   tests/web/repeat.sh N TESTS_BINARY SITE SOURCES [GTEST_FILTER]   (make web-test-repeat N=10)
set -eu
if [ $# -lt 4 ]; then
  echo "usage: tests/web/repeat.sh N TESTS_BINARY SITE SOURCES [GTEST_FILTER]" >&2
  exit 2
fi
runs=$1
binary=$2
filter=${5:-*}
logs=$(mktemp -d "${TMPDIR:-/tmp}/tilecast-repeat-XXXXXX")
passed_runs=0
failed_runs=0
all_passed=0
all_failed=0
run=1
while [ "$run" -le "$runs" ]; do
  log="$logs/run-$run.log"
  started=$(date +%s)
  status=0
  TILECAST_WEB_SITE=$3 TILECAST_WEB_SOURCES=$4 "$binary" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
  seconds=$(( $(date +%s) - started ))
  # One line per test that ended: "[       OK ] Suite.Name (N ms)" or "[  FAILED  ] Suite.Name (N ms)".
  passes=$(grep -c '^\[       OK \] ' "$log" || true)
  failures=$(grep -c '^\[  FAILED  \] [A-Za-z0-9_]*\.[A-Za-z0-9_/]* (' "$log" || true)
  all_passed=$((all_passed + passes))
  all_failed=$((all_failed + failures))
  if [ "$status" -eq 0 ] && [ "$failures" -eq 0 ]; then
    passed_runs=$((passed_runs + 1))
    verdict=passed
  else
    failed_runs=$((failed_runs + 1))
    verdict="FAILED (status $status)"
  fi
  echo "run $run of $runs: $passes passed, $failures failed, ${seconds} s: $verdict"
  grep '^\[  FAILED  \] [A-Za-z0-9_]*\.[A-Za-z0-9_/]* (' "$log" | sed 's/^\[  FAILED  \]/  failed:/' || true
  run=$((run + 1))
done
echo "total: $passed_runs of $runs runs passed; $all_passed tests passed, $all_failed failed; logs in $logs"
[ "$failed_runs" -eq 0 ]
