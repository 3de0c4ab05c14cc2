#!/usr/bin/env bash
# Builds a package for each host family from the two modules of Grafolin.dll
# into one folder (dist/packages, or the folder given), each carrying the
# version the header declares (which GrafolinVersion reports):
#   Grafolin.<version>.nupkg   NuGet: both modules in runtimes/, the P/Invoke
#                              assembly, the .NET Framework copy in build/
#   grafolin-<version>.tgz     npm: require('grafolin') over koffi
#   pascal/Grafolin.pas        the unit Grafolin, Free Pascal and Delphi
#   vba/Grafolin.bas           the module Grafolin, VBA 7, VBA 6 and VB6
# Every declaration in them is made from README.md's, so the two cannot
# drift apart. (C and C++ hosts take the kit: header, import libraries,
# CMake package and pkg-config files.)
#   usage: build-packages.sh X86_DLL X64_DLL [OUT_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
x86=$1 x64=$2 out=${3:-$root/dist/packages}
version=$("$root/packages/version.sh" "$root/include/grafolin.h")
readme=$root/README.md

rm -rf "$out"
mkdir -p "$out/pascal" "$out/vba"
"$root/packages/nuget/make_nupkg.sh" "$readme" "$version" "$x86" "$x64" "$out" >/dev/null
"$root/packages/npm/make_tgz.sh" "$readme" "$version" "$x86" "$x64" "$out" >/dev/null
"$root/packages/pascal/make_unit.sh" "$readme" "$version" >"$out/pascal/Grafolin.pas"
"$root/packages/vba/make_module.sh" "$readme" "$version" >"$out/vba/Grafolin.bas"
