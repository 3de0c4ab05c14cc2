#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix.
# usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
#
# The program's output goes to a file first and is printed afterwards: the
# wineserver that Wine starts can keep a pipe open long after the program ends.
set -u
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

"$(dirname "$0")/wine-prefix.sh" "$prefix" || exit 1

out=$(mktemp)
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
