#!/usr/bin/env bash
# Creates a private Wine prefix once (no Mono or Gecko prompts), reporting
# Windows 10; does nothing when it exists.
# usage: wine-prefix.sh PREFIX
set -u
prefix=$1
. "$(dirname "$0")/wine-env.sh"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wineboot -i >"$prefix.boot.log" 2>&1 </dev/null
  wineserver -w
  [ -f "$prefix/system.reg" ] || { echo "wineboot could not create $prefix (see $prefix.boot.log)" >&2; exit 1; }
fi
# A new prefix reports Windows 7, where Node.js 22 refuses to start.
if [ ! -f "$prefix/.windows10" ]; then
  wine winecfg /v win10 >"$prefix.winecfg.log" 2>&1 </dev/null
  wineserver -w
  touch "$prefix/.windows10"
fi
