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
#
# Everything is made in a temporary directory beside TARGET and renamed into place at the end,
# so a run that is killed half-way leaves either no TARGET or a complete one, never a work
# directory that cannot start and that the next run would leave as it is.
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

# The absolute path of TARGET, which need not exist yet; conf.ini names it, not the temporary.
target=${target%/}
name=$(basename "$target")
mkdir -p "$(dirname "$target")"
parent=$(cd "$(dirname "$target")" && pwd)
target=$parent/$name

# A temporary left by a killed run is removed; one whose run is still going is not.
for stale in "$parent/.$name.preparing."*; do
  [ -d "$stale" ] || continue
  pid=${stale##*.}
  if [[ $pid =~ ^[0-9]+$ ]] && ! kill -0 "$pid" 2>/dev/null; then
    rm -rf -- "$stale"
  fi
done

work=$parent/.$name.preparing.$$
rm -rf -- "$work"
mkdir "$work"
trap 'rm -rf -- "$work"' EXIT
trap 'exit 1' HUP INT TERM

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
' "$starter/conf.ini" > "$work/conf.ini"
cp "$starter/editorconf.ini" "$work/editorconf.ini"

cp -R "$starter/data" "$work/data"
mkdir -p "$work/data/base" "$work/trash"

mkdir -p "$work/resource/pic" "$work/resource/translations"
cp "$pictures"/*.svg "$work/resource/pic/"
if compgen -G "$translations/*.qm" > /dev/null; then
  cp "$translations"/*.qm "$work/resource/translations/"
fi

# The files must be on disk before the rename makes them the work directory.
sync -f "$work" 2>/dev/null || sync

# An empty TARGET (made by the user, or by an earlier version of this script) is replaced;
# rename() takes an empty directory's place in one step.
if ! mv -T -- "$work" "$target" 2>/dev/null; then
  if [ -n "$(ls -A "$target" 2>/dev/null)" ]; then
    echo "Work directory $target already exists; left untouched."
    exit 0
  fi
  echo "Cannot put the work directory in place at $target." >&2
  exit 1
fi
trap - EXIT

echo "Prepared work directory $target"
