#!/usr/bin/env bash
# A long fuzzing run: each fuzzer (the drawing core with 32-bit and with
# 16-bit samples, the metafile writer against the fake OS, summaries) for the given
# number of seconds (default 3600), one after another, from the committed
# seed corpus. New inputs go to build/sanitize/tests/fuzz/<fuzzer>-found/;
# a failing input is written beside it and stops the run.
#   usage: fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
jobs=$(nproc 2>/dev/null || echo 2)
fuzz=$root/build/sanitize/tests/fuzz

# The fuzzers and their corpora, as the tests list them.
fuzzers=$(grep -E '^[a-z]' "$root/tests/fuzz/fuzzers.txt")
names=$(echo "$fuzzers" | cut -d' ' -f1)

"$root/scripts/deps.sh" test
# shellcheck disable=SC2086
(cd "$root" && cmake --preset sanitize >/dev/null &&
  cmake --build --preset sanitize --target $names -j "$jobs" >/dev/null)

echo "$fuzzers" | while read -r name _source corpus; do
  mkdir -p "$fuzz/$name-found"
  echo "== $name for $seconds s"
  "$fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$fuzz/$name-" "$fuzz/$name-found" "$root/tests/fuzz/corpus/$corpus" </dev/null 2>&1 |
    grep -E '^(stat::|#[0-9]+ +DONE)|ERROR|SUMMARY|property violated|Test unit written'
done
echo "== no fuzzer found a fault"
