#!/usr/bin/env bash
# Prepares a Folvara work directory: conf.ini, editorconf.ini, the starter base in data/,
# an empty trash/ and resource/ with the icons and translations.
#
#   scripts/prepare-workdir.sh TARGET [BUILD_DIR]
#
# BUILD_DIR holds the compiled translations (default: build/ beside this script's repository).
# A TARGET that exists and is not empty is left exactly as it is.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: prepare-workdir.sh TARGET [BUILD_DIR]}
build=${2:-$repo/build}

if [ -e "$target" ] && [ -n "$(ls -A "$target" 2>/dev/null)" ]; then
  echo "Work directory $target already exists; left untouched."
  exit 0
fi

mkdir -p "$target"
target=$(cd "$target" && pwd)

# The directories go into conf.ini as quoted INI strings.
ini_quote() { local s=${1//\\/\\\\}; printf '%s' "${s//\"/\\\"}"; }
datadir=$(ini_quote "$target/data")
trashdir=$(ini_quote "$target/trash")

awk -v data="$datadir" -v trash="$trashdir" '
  { gsub(/@FOLVADIR@/, data); gsub(/@TRASHDIR@/, trash); print }
' "$repo/resource/starter/conf.ini" > "$target/conf.ini"
cp "$repo/resource/starter/editorconf.ini" "$target/editorconf.ini"

cp -R "$repo/resource/starter/data" "$target/data"
mkdir -p "$target/data/base" "$target/trash"

mkdir -p "$target/resource/pic" "$target/resource/translations"
cp "$repo"/resource/pic/*.svg "$target/resource/pic/"
if compgen -G "$build/translations/*.qm" > /dev/null; then
  cp "$build"/translations/*.qm "$target/resource/translations/"
fi

echo "Prepared work directory $target"
