#!/usr/bin/env bash
# Builds every package as the kit build does, from both modules, and checks
# each: both modules inside where its host looks (each of its own machine
# type, byte for byte the module given), the header's version on the
# package, and every export of the export list declared in it (both forms,
# in the VBA module). A doctored package missing one declaration must fail
# the same check.
#   usage: check_packages.sh X86_DLL X64_DLL WORK_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
x86=$1 x64=$2 work=$3
version=$("$root/packages/version.sh" "$root/include/grafolin.h")
exports=$(sed -n 's/^GRAFOLIN_EXPORT(\([A-Za-z0-9]*\), [0-9]*)$/\1/p' "$root/src/win32/export_list.h")
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

rm -rf "$work"
"$root/scripts/build-packages.sh" "$x86" "$x64" "$work/out"
out=$work/out

# The PE machine type of a module: 014c for x86, 8664 for x64.
machine() {
  local at
  at=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tx2 -j$((at + 4)) -N2 "$1" | tr -d ' '
}
module_is() {  # FILE EXPECTED_SOURCE MACHINE WHAT
  [ -f "$1" ] || { fail "$4: no module at $1"; return; }
  cmp -s "$1" "$2" || fail "$4: the module is not the one given"
  [ "$(machine "$1")" = "$3" ] || fail "$4: machine $(machine "$1"), not $3"
}
# Every export named in a file by a pattern (NAME stands for the export).
declares_all() {  # FILE PATTERN WHAT
  local name missing=0
  for name in $exports; do
    grep -Eq "${2//NAME/$name}" "$1" || { missing=1; fail "$3 lacks $name"; }
  done
  return $missing
}

# NuGet.
nupkg=$out/Grafolin.$version.nupkg
mkdir -p "$work/nuget"
if [ -f "$nupkg" ] && (cd "$work/nuget" && unzip -q "$nupkg"); then
  module_is "$work/nuget/runtimes/win-x86/native/Grafolin.dll" "$x86" 014c "the NuGet package's win-x86"
  module_is "$work/nuget/runtimes/win-x64/native/Grafolin.dll" "$x64" 8664 "the NuGet package's win-x64"
  grep -q "<version>$version</version>" "$work/nuget/Grafolin.nuspec" || fail "the .nuspec does not carry $version"
  [ -f "$work/nuget/build/Grafolin.targets" ] || fail "the NuGet package has no build/Grafolin.targets"
  interop=$work/nuget/lib/netstandard2.0/Grafolin.Interop.dll
  if [ -f "$interop" ]; then
    strings -a "$interop" >"$work/interop.strings"
    grep -qx mscorlib "$work/interop.strings" || fail "Grafolin.Interop.dll does not reference mscorlib"
    ! grep -q System.Private.CoreLib "$work/interop.strings" || fail "Grafolin.Interop.dll references System.Private.CoreLib"
    declares_all "$work/interop.strings" "^NAME$" "Grafolin.Interop.dll" || true
  else
    fail "the NuGet package has no lib/netstandard2.0/Grafolin.Interop.dll"
  fi
else
  fail "no NuGet package $nupkg"
fi

# npm.
tarball=$out/grafolin-$version.tgz
mkdir -p "$work/npm"
if [ -f "$tarball" ] && tar xzf "$tarball" -C "$work/npm"; then
  module_is "$work/npm/package/win32-ia32/Grafolin.dll" "$x86" 014c "the npm package's win32-ia32"
  module_is "$work/npm/package/win32-x64/Grafolin.dll" "$x64" 8664 "the npm package's win32-x64"
  grep -q "\"version\": \"$version\"" "$work/npm/package/package.json" || fail "package.json does not carry $version"
  grep -Eq '"koffi": "[0-9]+\.[0-9]+\.[0-9]+"' "$work/npm/package/package.json" || fail "koffi is not pinned to one version"
  declares_all "$work/npm/package/bindings.js" "bind\('NAME'" "the npm package's bindings" || true
  declares_all "$work/npm/package/index.d.ts" "export const NAME:" "index.d.ts" || true
else
  fail "no npm package $tarball"
fi

# Pascal and VBA.
unit=$out/pascal/Grafolin.pas
grep -q "^unit Grafolin;" "$unit" && grep -q "Grafolin $version" "$unit" || fail "the unit is not Grafolin $version"
declares_all "$unit" "^function NAME[(:]" "the Pascal unit" || true
module=$out/vba/Grafolin.bas
tr -d '\r' <"$module" >"$work/module.bas"
grep -q "Grafolin $version" "$work/module.bas" || fail "the VBA module does not carry $version"
awk '/^#If VBA7 Then/{ on = 1; next } /^#Else/{ on = 0 } on' "$work/module.bas" >"$work/vba7.bas"
awk '/^#Else/{ on = 1; next } /^#End If/{ on = 0 } on' "$work/module.bas" >"$work/classic.bas"
declares_all "$work/vba7.bas" "^Public Declare PtrSafe Function NAME Lib" "the VBA 7 declarations" || true
declares_all "$work/classic.bas" "^Public Declare Function NAME Lib" "the VB6 declarations" || true

# The check itself: a module missing one declaration must fail it.
grep -v "^Public Declare Function DrawViewExtremes Lib" "$work/classic.bas" >"$work/doctored.bas"
saved=$failures
if declares_all "$work/doctored.bas" "^Public Declare Function NAME Lib" "the doctored module" >/dev/null; then
  fail "a module without DrawViewExtremes passed the check"
fi
failures=$saved

if [ "$failures" -ne 0 ]; then
  echo "packages: $failures checks failed"
  exit 1
fi
echo "packages: Grafolin $version, every package holds both modules and declares all $(echo "$exports" | wc -w) exports"
