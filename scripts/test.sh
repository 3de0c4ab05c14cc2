#!/usr/bin/env bash
# Runs every test: the native unit tests of the core, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer with bounded fuzz runs,
# then the hosted tests of Grafolin.dll under Wine. Installs what is missing
# and builds what it needs; fails when any test fails or when no test ran.
#   GRAFOLIN_FUZZ_SECONDS   seconds for each bounded fuzz run (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh" test

echo "== native build and unit tests"
cmake -S "$root" -B "$root/build/native" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/native" -j "$jobs"
ctest --test-dir "$root/build/native" --output-on-failure --no-tests=error

echo "== native unit tests under ASan and UBSan, and bounded fuzz runs"
cmake -S "$root" -B "$root/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGRAFOLIN_SANITIZE=ON \
  -DGRAFOLIN_FUZZ_SECONDS="${GRAFOLIN_FUZZ_SECONDS:-60}"
cmake --build "$root/build/sanitize" -j "$jobs"
ctest --test-dir "$root/build/sanitize" --output-on-failure --no-tests=error -j "$jobs"

echo "== win32 build and hosted tests under Wine"
cmake -S "$root" -B "$root/build/win32" -DCMAKE_BUILD_TYPE=Release \
  --toolchain "$root/cmake/mingw-w64-i686.cmake" \
  -DGRAFOLIN_NATIVE_TRACE_DUMP="$root/build/native/tests/unit/trace_dump"
cmake --build "$root/build/win32" -j "$jobs"
ctest --test-dir "$root/build/win32" --output-on-failure --no-tests=error

echo "== all tests passed"
