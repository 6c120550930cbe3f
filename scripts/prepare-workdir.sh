#!/usr/bin/env bash
# Prepares a Folvara work directory: conf.ini, editorconf.ini, the starter base in data/,
# an empty trash/ and resource/ with the icons and translations.
#
#   scripts/prepare-workdir.sh TARGET [BUILD_DIR]
#
# BUILD_DIR holds the compiled translations (default: build/ beside this script's repository).
# Installed by `cmake --install`, the script sits in share/folvara beside starter/, pic/ and
# translations/ and takes everything from there; BUILD_DIR is then not used.
# A TARGET that exists and is not empty is left exactly as it is.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
target=${1:?usage: prepare-workdir.sh TARGET [BUILD_DIR]}
if [ -d "$here/starter" ]; then
  starter=$here/starter
  pictures=$here/pic
  translations=$here/translations
else
  repo=$(cd "$here/.." && pwd)
  starter=$repo/resource/starter
  pictures=$repo/resource/pic
  translations=${2:-$repo/build}/translations
fi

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

# Taken from the environment, not awk -v, which would read backslashes as escapes; "&" and "\"
# are escaped because gsub gives them a meaning in the replacement.
FOLVARA_DATA=$datadir FOLVARA_TRASH=$trashdir awk '
  function literal(s) { gsub(/[\\&]/, "\\\\&", s); return s }
  { gsub(/@FOLVADIR@/, literal(ENVIRON["FOLVARA_DATA"]))
    gsub(/@TRASHDIR@/, literal(ENVIRON["FOLVARA_TRASH"])); print }
' "$starter/conf.ini" > "$target/conf.ini"
cp "$starter/editorconf.ini" "$target/editorconf.ini"

cp -R "$starter/data" "$target/data"
mkdir -p "$target/data/base" "$target/trash"

mkdir -p "$target/resource/pic" "$target/resource/translations"
cp "$pictures"/*.svg "$target/resource/pic/"
if compgen -G "$translations/*.qm" > /dev/null; then
  cp "$translations"/*.qm "$target/resource/translations/"
fi

echo "Prepared work directory $target"
