#!/usr/bin/env bash
# The Free Pascal host: builds the cross compilers once (scripts/fpc-cross.sh,
# cached in build/fpc), makes the package's unit Grafolin as the kit build
# makes it, compiles host.pas (which uses only that unit) in Delphi mode and
# in Free Pascal's default mode for the architecture given, and runs both
# beside that architecture's Grafolin.dll.
#   usage: run.sh x86|x64 GRAFOLIN_DLL WORK_FOLDER WINEPREFIX
. "$(dirname "$0")/../prologue.sh" "$@"

"$root/scripts/fpc-cross.sh" "$root/build/fpc" >"$work.toolchain.log" 2>&1 || {
  cat "$work.toolchain.log"
  exit 1
}
compiler=$root/build/fpc/out/bin/fpc-win32
[ "$arch" = x64 ] && compiler=$root/build/fpc/out/bin/fpc-win64

rm -rf "$work"
mkdir -p "$work"
"$root/packages/pascal/make_unit.sh" "$root/README.md" "$("$root/packages/version.sh" "$root/include/grafolin.h")" \
  >"$work/Grafolin.pas"
cp "$here/host.pas" "$work/"
status=0
for mode in delphi default; do
  mkdir -p "$work/$mode"
  flags=(-vew -FE"$work/$mode" -FU"$work/$mode")
  [ "$mode" = delphi ] && flags+=(-Mdelphi)
  (cd "$work" && "$compiler" "${flags[@]}" host.pas) >"$work/$mode.compile.log" 2>&1 || {
    echo "the $mode-mode host does not compile:"
    cat "$work/$mode.compile.log"
    status=1
    continue
  }
  cp "$dll" "$work/$mode/"
  echo "== $arch, $mode mode"
  "$root/scripts/wine-run.sh" "$prefix" "$work/$mode/host.exe" "Z:$cases" "Z:$work/$mode" "$header_version" || status=1
done
exit $status
