#!/usr/bin/env bash
# Prints GRAFOLIN_VERSION_STRING as the public header defines it: the
# version every package carries.
#   usage: version.sh HEADER
set -euo pipefail
sed -n 's/^#define GRAFOLIN_VERSION_STRING "\(.*\)"$/\1/p' "$1"
