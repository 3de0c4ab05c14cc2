#!/usr/bin/env bash
# Writes the VBA and VB6 module Grafolin.bas from the README's two Visual
# Basic blocks: the types once, then the VBA 7 declarations (PtrSafe,
# LongPtr handles, for 32-bit and 64-bit Office) under #If VBA7 and the
# classic ones (VB6, Office before VBA 7) under #Else, each made Public so
# that the rest of a project can call them.
#   usage: make_module.sh README.md VERSION > Grafolin.bas
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
readme=$1 version=$2
classic=$("$here/../fenced_block.sh" "$readme" "### Visual Basic 6 / VBA" vb 1)
vba7=$("$here/../fenced_block.sh" "$readme" "### Visual Basic 6 / VBA" vb 2)
public() { sed -e 's/^Private Type /Public Type /' -e 's/^Private Declare /Public Declare /' -e 's/^Private Const /Public Const /'; }
# The classic block's types, and everything else in it.
types=$(printf '%s\n' "$classic" | awk '/^Private Type /{ inside = 1 } inside { print } /^End Type/{ inside = 0; print "" }')
declarations=$(printf '%s\n' "$classic" | awk '/^Private Type /{ inside = 1 } !inside { print } /^End Type/{ inside = 0 }')
ptrsafe=$(printf '%s\n' "$vba7" | awk '/^#If VBA7 Then/{ inside = 1; next } /^#Else/{ inside = 0 } inside { print }')
printf 'Attribute VB_Name = "Grafolin"\r\n'
{
  cat <<MODULE
' Grafolin $version: the declarations of Grafolin.dll for VBA and VB6. Import
' this module into the project; Grafolin.dll of the host's architecture (the
' 32-bit module for VB6 and 32-bit Office, the x64 module for 64-bit Office)
' must be where the host finds it.
Option Explicit

$(printf '%s\n' "$types" | public)
#If VBA7 Then
$(printf '%s\n' "$ptrsafe" | public)
#Else
$(printf '%s\n' "$declarations" | sed -e '/./,$!d' | public)
#End If
MODULE
} | sed 's/$/\r/'
