#!/usr/bin/env bash
# Makes the npm package grafolin-<version>.tgz as npm pack makes it:
# index.js and index.d.ts, the README's Node.js block as bindings.js, both
# modules (win32-ia32/, win32-x64/), and koffi at an exact version as its
# one dependency.
#   usage: make_tgz.sh README.md VERSION X86_DLL X64_DLL OUT_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
readme=$1 version=$2 x86=$3 x64=$4 out=$5
command -v npm >/dev/null 2>&1 || { echo "the npm package needs npm: run scripts/deps.sh as root" >&2; exit 1; }
koffi=$(sed -n 's/^ *"koffi": "\(.*\)",*$/\1/p' "$here/../../tests/hosts/node/package.json")
[ -n "$koffi" ] || { echo "no pinned koffi version in tests/hosts/node/package.json" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/grafolin/win32-ia32" "$stage/grafolin/win32-x64"
"$here/../fenced_block.sh" "$readme" "### Node.js (koffi)" js >"$stage/grafolin/bindings.js"
cp "$here/index.js" "$here/index.d.ts" "$stage/grafolin/"
cp "$x86" "$stage/grafolin/win32-ia32/Grafolin.dll"
cp "$x64" "$stage/grafolin/win32-x64/Grafolin.dll"
cat >"$stage/grafolin/package.json" <<JSON
{
  "name": "grafolin",
  "version": "$version",
  "description": "Grafolin.dll for Node.js on Windows: draws sampled traces onto a GDI device context, clipped to a band of values, and saves enhanced metafiles as placeable metafile files.",
  "main": "index.js",
  "types": "index.d.ts",
  "os": ["win32"],
  "cpu": ["ia32", "x64"],
  "files": ["index.js", "index.d.ts", "bindings.js", "win32-ia32/Grafolin.dll", "win32-x64/Grafolin.dll"],
  "dependencies": { "koffi": "$koffi" },
  "license": "UNLICENSED"
}
JSON
mkdir -p "$out"
out=$(cd "$out" && pwd)
(cd "$stage/grafolin" && npm pack --silent --pack-destination "$out" >/dev/null)
echo "$out/grafolin-$version.tgz"
