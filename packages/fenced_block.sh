#!/usr/bin/env bash
# Prints the Nth fenced code block of a given language under a heading of
# README.md (N from 1): the declarations a host developer copies, from which
# the packages are made, so that the two cannot drift apart.
#   usage: fenced_block.sh README.md "### Heading" LANGUAGE [N]
set -euo pipefail
readme=$1 heading=$2 language=$3 wanted=${4:-1}
block=$(awk -v heading="$heading" -v fence="\`\`\`$language" -v wanted="$wanted" '
  $0 == heading { under = 1; next }
  under && /^#/ && !inside { exit }
  under && $0 == fence { inside = 1; ++seen; next }
  inside && $0 == "```" { if (seen == wanted) exit; inside = 0; next }
  inside && seen == wanted { print }
' "$readme")
if [ -z "$block" ]; then
  echo "no $language block $wanted under '$heading' in $readme" >&2
  exit 1
fi
printf '%s\n' "$block"
