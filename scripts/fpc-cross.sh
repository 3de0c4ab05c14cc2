#!/usr/bin/env bash
# Builds Free Pascal cross compilers for Windows from Debian's own packages,
# once, into the build tree: ppcross386 with the i386-win32 runtime library
# (the Windows unit among it) and ppcrossx64 with the x86_64-win64 one. FPC's
# internal assembler and linker make the PE files; no MinGW tool is used.
# About 20 s the first time; later runs find the stamp and do nothing.
#
#   Needs fp-compiler-3.2.2, fp-utils-3.2.2 (fpcmake) and fpc-source-3.2.2,
#   all amd64 (scripts/deps.sh installs them). Never the i386 fp-compiler
#   package: on this system it removes gcc, g++ and clang.
#
#   usage: fpc-cross.sh [BUILD_DIR]      (default build/fpc)
#   Result:
#     BUILD_DIR/out/bin/fpc-win32, fpc-win64   <wrapper> [fpc options] prog.pas
#     BUILD_DIR/out/units/i386-win32/rtl, BUILD_DIR/out/units/x86_64-win64/rtl
set -euo pipefail

default_root=$(cd "$(dirname "$0")/.." && pwd)/build/fpc
ROOT=$(mkdir -p "${1:-$default_root}" && cd "${1:-$default_root}" && pwd)
SYS_SRC=/usr/share/fpcsrc/3.2.2
HOST_PPC=/usr/lib/x86_64-linux-gnu/fpc/3.2.2/ppcx64
HOST_MSG=/usr/lib/x86_64-linux-gnu/fpc/3.2.2/msg/errore.msg
SRC=$ROOT/src
OUT=$ROOT/out
SCRIPT_REV=1

# Keep the caller's environment from steering the FPC makefiles.
unset FPC FPCDIR PP OPT CROSSOPT CPU_TARGET OS_TARGET PPC_TARGET CROSSBINDIR BINUTILSPREFIX INSTALL_PREFIX || true
export LC_ALL=C

for f in "$HOST_PPC" "$HOST_MSG" "$SYS_SRC/compiler/pp.pas" "$SYS_SRC/rtl/win/wininc/makefile.inc"; do
  [ -e "$f" ] || { echo "missing $f: apt-get install -y --no-install-recommends fp-compiler-3.2.2 fp-utils-3.2.2 fpc-source-3.2.2" >&2; exit 1; }
done
command -v fpcmake >/dev/null || { echo "fpcmake missing (package fp-utils-3.2.2)" >&2; exit 1; }
command -v make >/dev/null   || { echo "make missing" >&2; exit 1; }

KEY="rev=$SCRIPT_REV host=$("$HOST_PPC" -iW) src=$(dpkg-query -W -f='${Version}' fpc-source-3.2.2 2>/dev/null || echo unknown)"
if [ -f "$OUT/.complete" ] && [ "$(cat "$OUT/.complete")" = "$KEY" ] \
   && [ -x "$OUT/bin/ppcross386" ] && [ -f "$OUT/units/i386-win32/rtl/windows.ppu" ] \
   && [ -f "$OUT/units/x86_64-win64/rtl/windows.ppu" ]; then
  echo "fpc cross toolchain up to date in $OUT"; exit 0
fi

t0=$SECONDS
step() { echo "== [$((SECONDS - t0))s] $*"; }
LOG=$ROOT/logs; mkdir -p "$LOG"
run() { local name=$1; shift; if ! "$@" >"$LOG/$name.log" 2>&1; then tail -30 "$LOG/$name.log" >&2; echo "FAILED: $name (see $LOG/$name.log)" >&2; exit 1; fi; }

step "copy compiler+rtl sources (the build writes into the tree)"
rm -rf "$SRC" "$OUT"
mkdir -p "$SRC" "$OUT/bin"
cp -a "$SYS_SRC/compiler" "$SYS_SRC/rtl" "$SRC/"

step "restore files Debian strips from fpc-source, generate Makefiles"
# compiler/msg/ is not shipped; make needs msg/errore.msg to regenerate msgtxt.inc (msgidx.inc comes out identical).
mkdir -p "$SRC/compiler/msg" && cp "$HOST_MSG" "$SRC/compiler/msg/"
# rtl/<cpu>/makefile.cpu is not shipped; it only lists include files for dependency tracking.
for c in i386 x86_64; do printf '# stub (not shipped by Debian fpc-source): dependency list only\nCPUINCNAMES=\n' >"$SRC/rtl/$c/makefile.cpu"; done
# Only Makefile.fpc is shipped; generate the Makefiles with fpcmake.
(cd "$SRC/compiler" && fpcmake -Tall -q -w)
for d in rtl rtl/win32 rtl/win64; do (cd "$SRC/$d" && fpcmake -Tall -q -w); done

# Compilers: built once with the host ppcx64 (same 3.2.2 sources, so no bootstrap cycle needed),
# against the host's x86_64-linux RTL found through /etc/fpc.cfg. Must run one after another
# (both link ./pp in compiler/ and then rename it).
step "build ppcross386"
run ppcross386 make -C "$SRC/compiler" compiler CPU_TARGET=x86_64 OS_TARGET=linux PPC_TARGET=i386 EXENAME=ppcross386 FPC="$HOST_PPC"
cp "$SRC/compiler/ppcross386" "$OUT/bin/"

step "build ppcrossx64"
run ppcrossx64 make -C "$SRC/compiler" compiler CPU_TARGET=x86_64 OS_TARGET=linux PPC_TARGET=x86_64 EXENAME=ppcrossx64 FPC="$HOST_PPC"
cp "$SRC/compiler/ppcrossx64" "$OUT/bin/"

build_rtl() { # cpu os compiler
  step "build + install RTL $1-$2"
  run "rtl-$1-$2" make -C "$SRC/rtl" all CPU_TARGET=$1 OS_TARGET=$2 FPC="$3"
  run "rtl-$1-$2-install" make -C "$SRC/rtl" install CROSSINSTALL=1 CPU_TARGET=$1 OS_TARGET=$2 FPC="$3" \
      INSTALL_PREFIX="$OUT" INSTALL_UNITDIR="$OUT/units/$1-$2/rtl"
}
build_rtl i386   win32 "$OUT/bin/ppcross386"
build_rtl x86_64 win64 "$OUT/bin/ppcrossx64"

step "wrappers"
# -n: ignore /etc/fpc.cfg (it only knows the Linux unit paths); everything needed is given here.
for t in "win32 ppcross386 i386 i386-win32" "win64 ppcrossx64 x86_64 x86_64-win64"; do
  set -- $t
  cat >"$OUT/bin/fpc-$1" <<EOF
#!/bin/sh
# usage: fpc-$1 [fpc options] prog.pas   -> Windows $1 .exe/.dll via internal assembler+linker
d=\$(cd "\$(dirname "\$0")/.." && pwd)
exec "\$d/bin/$2" -n -T$1 -P$3 -Fu"\$d/units/$4/rtl" "\$@"
EOF
  chmod +x "$OUT/bin/fpc-$1"
done

step "smoke test (compile + link only)"
tmp=$(mktemp -d "$ROOT/smoke.XXXXXX")
printf 'program smoke;\n{$mode objfpc}{$H+}\n{$apptype console}\nuses Windows, SysUtils;\nbegin\n  WriteLn(IntToStr(GetTickCount));\nend.\n' >"$tmp/smoke.pas"
for t in win32 win64; do
  mkdir -p "$tmp/$t"
  run "smoke-$t" "$OUT/bin/fpc-$t" -FE"$tmp/$t" -FU"$tmp/$t" "$tmp/smoke.pas"
  [ -s "$tmp/$t/smoke.exe" ] || { echo "smoke test $t produced no exe" >&2; exit 1; }
done
rm -rf "$tmp"

echo "$KEY" >"$OUT/.complete"
step "done: $OUT  ($("$OUT/bin/ppcross386" -iW), i386-win32 + x86_64-win64)"
