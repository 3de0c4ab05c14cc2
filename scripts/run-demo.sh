#!/usr/bin/env bash
# Runs the built demo under Wine into an output folder, then renders the
# placeable metafile it saved with libwmf, an independent reader.
#   usage: run-demo.sh WINEPREFIX DEMO_EXE OUTPUT_FOLDER [--short]
set -euo pipefail
prefix=$1 exe=$2 out=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

for tool in wine wmf2svg wmf2gd; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "The demo needs $tool, which is not installed: run scripts/deps.sh demo (as root) first." >&2
    exit 1
  fi
done

mkdir -p "$out"
cd "$out"
rm -f grafolin-demo.png grafolin-trace.apm grafolin-trace.svg grafolin-trace-libwmf.png
"$here/wine-run.sh" "$prefix" "$exe" "$@"

# The demo's own paths are Wine's (Z:\...); these are the same files.
wmf2svg -o grafolin-trace.svg grafolin-trace.apm || { echo "libwmf could not read grafolin-trace.apm" >&2; exit 1; }
wmf2gd -t png -o grafolin-trace-libwmf.png grafolin-trace.apm >/dev/null 2>&1 || { echo "libwmf could not render grafolin-trace.apm" >&2; exit 1; }
echo
echo "Files written to $out:"
echo "  grafolin-demo.png          the sheet of panels, drawn with GDI by Grafolin.dll"
echo "  grafolin-trace.apm         one drawing saved by _CreateAPMFile@24"
echo "  grafolin-trace.svg         that file as libwmf reads it"
echo "  grafolin-trace-libwmf.png  the same, rendered by libwmf"
