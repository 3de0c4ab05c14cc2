#!/usr/bin/env bash
# Builds the host developer's kit: both modules of Grafolin.dll (32-bit x86
# and x64), each with its .def file and MinGW import library in a folder
# named by architecture, the header, the CMake package and the pkg-config
# files, installed into one folder (dist/grafolin-kit, or the folder given as
# the first argument); and the packages for each host family made from the
# two modules (scripts/build-packages.sh) into dist/packages, or the folder
# given as the second argument.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kit=${1:-$root/dist/grafolin-kit}
packages=${2:-$root/dist/packages}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh" kit

rm -rf "$kit"
for tree in win32 win64; do
  (cd "$root" && cmake --preset "$tree" >/dev/null)
  cmake --build "$root/build/$tree" --target Grafolin -j "$jobs"
  cmake --install "$root/build/$tree" --prefix "$kit" >/dev/null
done

"$root/scripts/build-packages.sh" "$kit/x86/bin/Grafolin.dll" "$kit/x64/bin/Grafolin.dll" "$packages"

echo
echo "Grafolin kit written to $kit:"
(cd "$kit" && find . -type f | sed 's|^\./|  |' | sort)
echo "Packages written to $packages:"
(cd "$packages" && find . -type f | sed 's|^\./|  |' | sort)
