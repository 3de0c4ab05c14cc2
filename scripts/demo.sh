#!/usr/bin/env bash
# The main job: builds the host developer's kit (dist/grafolin-kit, both
# modules), then builds and runs the demo host under Wine for each
# architecture: a 32-bit demo with the 32-bit module (dist/demo) and a
# 64-bit one with the x64 module (dist/demo-x64). The demo draws an embedded
# signal in every mode onto a sheet of panels, saves it as a PNG, saves one
# drawing as a placeable metafile, and libwmf renders that file beside it.
#   usage: demo.sh [--short]      (--short: a smaller signal)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh" demo
"$root/scripts/build-kit.sh"
for tree in win32 win64; do
  out=$root/dist/demo
  [ "$tree" = win64 ] && out=$root/dist/demo-x64
  cmake --build "$root/build/$tree" --target grafolin_demo -j "$jobs" >/dev/null
  echo
  echo "== the $tree demo"
  "$root/scripts/run-demo.sh" "$root/build/wineprefix" "$root/build/$tree/bin/grafolin_demo.exe" "$out" "$@"
done
