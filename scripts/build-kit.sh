#!/usr/bin/env bash
# Builds the host developer's kit: Grafolin.dll, its header, its .def file
# and a MinGW import library, installed into one folder (dist/grafolin-kit,
# or the folder given as the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kit=${1:-$root/dist/grafolin-kit}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh" kit

(cd "$root" && cmake --preset win32 >/dev/null)
cmake --build "$root/build/win32" --target Grafolin -j "$jobs"
cmake --install "$root/build/win32" --prefix "$kit" >/dev/null

echo
echo "Grafolin kit written to $kit:"
(cd "$kit" && find . -type f | sed 's|^\./|  |' | sort)
