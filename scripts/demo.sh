#!/usr/bin/env bash
# The main job: builds the host developer's kit (dist/grafolin-kit), then
# builds and runs the demo host under Wine. The demo draws an embedded signal
# in every mode onto a sheet of panels, saves it as a PNG, saves one drawing
# as a placeable metafile, and libwmf renders that file beside it.
#   usage: demo.sh [--short]      (--short: a smaller signal)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh" demo
"$root/scripts/build-kit.sh"
cmake --build "$root/build/win32" --target grafolin_demo -j "$jobs" >/dev/null
echo
"$root/scripts/run-demo.sh" "$root/build/win32/wineprefix" "$root/build/win32/bin/grafolin_demo.exe" \
  "$root/dist/demo" "$@"
