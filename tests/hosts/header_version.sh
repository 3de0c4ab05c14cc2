#!/usr/bin/env bash
# Prints GRAFOLIN_VERSION_NUMBER (major * 1000000 + minor * 1000 + patch) as
# the public header defines it, for the real hosts to check GrafolinVersion
# against.
#   usage: header_version.sh HEADER
set -euo pipefail
part() { sed -n "s/^#define GRAFOLIN_VERSION_$1 \([0-9]*\)$/\1/p" "$2"; }
echo $(($(part MAJOR "$1") * 1000000 + $(part MINOR "$1") * 1000 + $(part PATCH "$1")))
