# What every host's run.sh starts with, sourced with its arguments: the
# architecture, the module, the work folder and the Wine prefix; the
# script's own folder and the project's; the table of cases every host draws
# and the header's version it checks.
#   . "$(dirname "$0")/../prologue.sh" "$@"
#   (usage of run.sh: x86|x64 GRAFOLIN_DLL WORK_FOLDER WINEPREFIX)
set -euo pipefail
arch=$1 dll=$2 work=$3 prefix=$4
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
cases=$root/tests/hosts/cases.txt
header_version=$("$root/tests/hosts/header_version.sh" "$root/include/grafolin.h")
