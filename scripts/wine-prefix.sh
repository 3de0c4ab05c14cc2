#!/usr/bin/env bash
# Creates a private Wine prefix once (no Mono or Gecko prompts); does nothing
# when it exists.
# usage: wine-prefix.sh PREFIX
set -u
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
[ -f "$prefix/system.reg" ] && exit 0
mkdir -p "$prefix"
wineboot -i >"$prefix.boot.log" 2>&1 </dev/null
wineserver -w
[ -f "$prefix/system.reg" ] || { echo "wineboot could not create $prefix (see $prefix.boot.log)" >&2; exit 1; }
