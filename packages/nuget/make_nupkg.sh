#!/usr/bin/env bash
# Makes the NuGet package Grafolin.<version>.nupkg without the .NET SDK: a
# .nupkg is a zip holding the .nuspec and the files as NuGet lays them out.
#   runtimes/win-x86/native/Grafolin.dll, runtimes/win-x64/native/Grafolin.dll
#   lib/netstandard2.0/Grafolin.Interop.dll  (namespace Grafolin: the README's
#     C# declarations, their class named Native, plus the loader of
#     NativeLoader.cs), compiled by Debian's mono-mcs against mscorlib only,
#     so it loads on .NET Framework 4.6.1 and later and on .NET Core 2.0 and
#     later alike
#   build/Grafolin.targets                   (the copy for .NET Framework)
#   usage: make_nupkg.sh README.md VERSION X86_DLL X64_DLL OUT_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
readme=$1 version=$2 x86=$3 x64=$4 out=$5
mscorlib=/usr/lib/mono/4.5/mscorlib.dll
command -v mcs >/dev/null 2>&1 && [ -f "$mscorlib" ] || {
  echo "the NuGet package needs Debian's mono-mcs and libmono-corlib4.5-dll: run scripts/deps.sh as root" >&2
  exit 1
}
command -v zip >/dev/null 2>&1 || { echo "the NuGet package needs zip: run scripts/deps.sh as root" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/src" "$stage/lib/netstandard2.0" "$stage/build" "$stage/runtimes/win-x86/native" \
         "$stage/runtimes/win-x64/native" "$stage/_rels"
# The README's block in namespace Grafolin, its class of entry points named Native.
{
  echo "namespace Grafolin"
  echo "{"
  "$here/../fenced_block.sh" "$readme" "### C# (P/Invoke)" csharp |
    grep -v '^using ' | sed 's/^public static class Grafolin$/public static partial class Native/'
  echo "}"
} >"$stage/src/Declarations.cs"
grep -q 'public static partial class Native' "$stage/src/Declarations.cs" || {
  echo "the README's C# block has no class Grafolin to make Native of" >&2
  exit 1
}
printf 'using System;\nusing System.Runtime.InteropServices;\n' >"$stage/src/Usings.cs"
cat "$stage/src/Usings.cs" "$stage/src/Declarations.cs" >"$stage/src/Grafolin.cs"
mcs -nologo -noconfig -nostdlib -warnaserror -target:library -r:"$mscorlib" \
    -out:"$stage/lib/netstandard2.0/Grafolin.Interop.dll" "$stage/src/Grafolin.cs" "$here/NativeLoader.cs"
rm -rf "$stage/src"
cp "$x86" "$stage/runtimes/win-x86/native/Grafolin.dll"
cp "$x64" "$stage/runtimes/win-x64/native/Grafolin.dll"
cp "$here/Grafolin.targets" "$stage/build/Grafolin.targets"
cat >"$stage/Grafolin.nuspec" <<NUSPEC
<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd">
  <metadata>
    <id>Grafolin</id>
    <version>$version</version>
    <authors>Grafolin</authors>
    <description>Grafolin.dll for .NET: draws sampled traces onto a GDI device context, clipped to a band of values, and saves enhanced metafiles as placeable metafile files. Both modules (win-x86, win-x64) and the P/Invoke declarations, class Grafolin.Native.</description>
    <tags>native gdi plot trace metafile</tags>
    <dependencies>
      <group targetFramework=".NETStandard2.0" />
    </dependencies>
  </metadata>
</package>
NUSPEC
cat >"$stage/[Content_Types].xml" <<'TYPES'
<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
  <Default Extension="dll" ContentType="application/octet" />
  <Default Extension="targets" ContentType="application/octet" />
</Types>
TYPES
cat >"$stage/_rels/.rels" <<'RELS'
<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/Grafolin.nuspec" Id="R0" />
</Relationships>
RELS
mkdir -p "$out"
rm -f "$out/Grafolin.$version.nupkg"
(cd "$stage" && TZ=UTC zip -q -X -D -r "$out/Grafolin.$version.nupkg" "[Content_Types].xml" _rels Grafolin.nuspec lib build runtimes)
echo "$out/Grafolin.$version.nupkg"
