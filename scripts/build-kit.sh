#!/usr/bin/env bash
# Builds the host developer's kit: both modules of Grafolin.dll (32-bit x86
# and x64), each with its .def file and MinGW import library in a folder
# named by architecture, the header and the CMake package, installed into one
# folder (dist/grafolin-kit, or the folder given as the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kit=${1:-$root/dist/grafolin-kit}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh" kit

rm -rf "$kit"
for tree in win32 win64; do
  (cd "$root" && cmake --preset "$tree" >/dev/null)
  cmake --build "$root/build/$tree" --target Grafolin -j "$jobs"
  cmake --install "$root/build/$tree" --prefix "$kit" >/dev/null
done

echo
echo "Grafolin kit written to $kit:"
(cd "$kit" && find . -type f | sed 's|^\./|  |' | sort)
