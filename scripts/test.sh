#!/usr/bin/env bash
# Runs every test: the native unit tests of the core, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer with bounded fuzz runs,
# the tests that run threads under ThreadSanitizer, then the hosted tests of
# both modules of Grafolin.dll (32-bit x86 and x64) under Wine. Installs what
# is missing and builds what it needs; fails when any test fails or when no
# test ran.
#   GRAFOLIN_FUZZ_SECONDS   seconds for each bounded fuzz run (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh" test

cd "$root"

echo "== native build and unit tests"
cmake --preset native
cmake --build --preset native -j "$jobs"
ctest --test-dir build/native --output-on-failure --no-tests=error

echo "== native unit tests under ASan and UBSan, and bounded fuzz runs"
cmake --preset sanitize -DGRAFOLIN_FUZZ_SECONDS="${GRAFOLIN_FUZZ_SECONDS:-60}"
cmake --build --preset sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure --no-tests=error -j "$jobs"

echo "== the native tests that run threads, under ThreadSanitizer"
cmake --preset threads
cmake --build --preset threads -j "$jobs"
ctest --test-dir build/threads --output-on-failure --no-tests=error

for tree in win32 win64; do
  echo "== $tree build and hosted tests under Wine"
  cmake --preset "$tree"
  cmake --build --preset "$tree" -j "$jobs"
  ctest --test-dir "build/$tree" --output-on-failure --no-tests=error
done

echo "== all tests passed"
