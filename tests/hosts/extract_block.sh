#!/usr/bin/env bash
# Prints the first fenced code block of a given language under a heading of
# README.md: the declarations a host developer copies, as the tests use them.
#   usage: extract_block.sh README.md "### Heading" LANGUAGE
set -euo pipefail
readme=$1 heading=$2 language=$3
block=$(awk -v heading="$heading" -v fence="\`\`\`$language" '
  $0 == heading { under = 1; next }
  under && /^#/ && !inside { exit }
  under && $0 == fence { inside = 1; next }
  inside && $0 == "```" { exit }
  inside { print }
' "$readme")
if [ -z "$block" ]; then
  echo "no $language block under '$heading' in $readme" >&2
  exit 1
fi
printf '%s\n' "$block"
