#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix.
# usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
#
# The program's output goes to a file first and is printed afterwards: the
# wineserver that Wine starts can keep a pipe open long after the program ends.
set -u
prefix=$1
shift
. "$(dirname "$0")/wine-env.sh"

"$(dirname "$0")/wine-prefix.sh" "$prefix" || exit 1

out=$(mktemp)
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
# Now and then this Wine fails to start a program it has just been handed,
# before any of the program runs; that start is tried once more.
if [ $rc -ne 0 ] && grep -q '^Application could not be started' "$out"; then
  wine "$@" >"$out" 2>&1 </dev/null
  rc=$?
fi
cat "$out"
rm -f "$out"
exit $rc
