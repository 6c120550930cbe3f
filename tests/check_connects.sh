#!/usr/bin/env bash
# Qt 6.4 does not know QT_NO_CONTEXTLESS_CONNECT yet, so the rule that every lambda given to
# connect() has a context object is checked here: a lambda right after the signal means the
# context is missing.
set -euo pipefail
root=${1:?usage: check_connects.sh SOURCE_DIR}
dirs=()
for d in src tests bench; do [ -d "$root/$d" ] && dirs+=("$root/$d"); done
found=$(find "${dirs[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 perl -0777 -ne '
    while (/\bconnect\s*\(\s*([^,;()]+(?:\([^()]*\))?)\s*,\s*(&[\w:]+)\s*,\s*(\[)/g) {
      my $line = substr($_, 0, pos($_)) =~ tr/\n//;
      print "$ARGV:", $line + 1, ": connect($1, $2, <lambda>) has no context object\n";
    }')
if [ -n "$found" ]; then
  echo "$found"
  exit 1
fi
echo "every connected lambda has a context object"
