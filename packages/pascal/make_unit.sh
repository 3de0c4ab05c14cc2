#!/usr/bin/env bash
# Writes the Pascal unit Grafolin: the README's Delphi / Free Pascal block as
# the interface of a unit, for Free Pascal in its default and Delphi modes
# and for Delphi, 32-bit and 64-bit Windows alike.
#   usage: make_unit.sh README.md VERSION > Grafolin.pas
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
readme=$1 version=$2
declarations=$("$here/../fenced_block.sh" "$readme" "### Delphi / Free Pascal" pascal)
cat <<UNIT
{ Grafolin $version: the declarations of Grafolin.dll for Delphi and Free
  Pascal (its default and Delphi modes), for 32-bit and 64-bit Windows:
  the same text binds both modules. Add the folder of this file to the unit
  path, put Grafolin.dll of the program's architecture beside the program,
  and write "uses Grafolin;". }
unit Grafolin;

interface

uses Windows;

$declarations

implementation

end.
UNIT
