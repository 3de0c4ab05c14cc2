#!/usr/bin/env bash
# Runs the benchmarks (none of them is a test): the core natively with Google
# Benchmark beside its baseline, then Grafolin.dll under Wine with the real
# GDI beside its limit and the alternative. Writes both tables and the chart
# into build/bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
out=$root/build/bench

"$root/scripts/deps.sh" bench
(cd "$root" && cmake --preset native >/dev/null && cmake --preset win32 >/dev/null && cmake --preset win64 >/dev/null)
cmake --build "$root/build/native" --target native_bench scan_bench column_bench -j "$jobs" >/dev/null
cmake --build "$root/build/win32" --target hosted_bench peak_bench -j "$jobs" >/dev/null
cmake --build "$root/build/win64" --target hosted_bench peak_bench -j "$jobs" >/dev/null
mkdir -p "$out"

echo "== native: the core with a counting device, beside its baseline"
"$root/build/native/tests/bench/native_bench" --benchmark_min_time=0.5 --benchmark_color=false | tee "$out/native.txt"

echo
echo "== native: the peak mode's scan over 10^8 samples, beside a plain SIMD read"
"$root/build/native/tests/bench/scan_bench" --benchmark_color=false | tee "$out/scan.txt"

echo
echo "== native: the walk's per-column call, every kind, column length and kernel set, in the caches"
"$root/build/native/tests/bench/column_bench" --benchmark_color=false | tee "$out/columns.txt"

for tree in win32 win64; do
  mkdir -p "$out/$tree"
  echo
  echo "== hosted ($tree): Grafolin.dll under Wine, real GDI, 1000 x 400 24-bit DIB section"
  (cd "$out/$tree" && "$root/scripts/wine-run.sh" "$root/build/wineprefix" "$root/build/$tree/bin/hosted_bench.exe") |
    tee "$out/$tree/hosted.txt"

  echo
  echo "== hosted ($tree): the peak-preserving traces at 10^5 to 10^8 samples"
  (cd "$out/$tree" && "$root/scripts/wine-run.sh" "$root/build/wineprefix" "$root/build/$tree/bin/peak_bench.exe") |
    tee "$out/$tree/peaks.txt"
done

{
  echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
  echo "system: $(uname -sr); $(wine --version 2>/dev/null)"
} | tee "$out/machine.txt"
echo
echo "Results in $out: native.txt, scan.txt, machine.txt; win32/ and win64/: hosted.txt, peaks.txt and the charts"
