#!/bin/sh
# The libraries below the engine never include the engine's headers: each
# folder (or file) of a format or platform library may include only the
# folders listed for it. Prints every include that breaks the rule.
set -eu
src="$1/src"
status=0
# check PATHS -- ALLOWED_PREFIXES
check() {
  files=""
  while [ "$1" != "--" ]; do files="$files $1"; shift; done
  shift
  for f in $files; do
    for path in $src/$f; do
      [ -f "$path" ] || continue
      grep -o '^#include "[^"]*"' "$path" | sed 's/#include "//; s/"$//' | while read -r inc; do
        ok=0
        for allowed in "$@"; do
          case "$inc" in "$allowed"*) ok=1 ;; esac
        done
        if [ "$ok" -eq 0 ]; then echo "${path#$src/}: includes $inc"; fi
      done
    done
  done
}
out=$( {
  check 'platform/*.h' 'platform/*.cpp' -- platform/
  check 'platform/fonts/*' -- platform/
  check 'config/*' -- config/ platform/
  check 'archive/*' -- archive/ platform/
  check 'savedata/*' -- savedata/ archive/ platform/
  check 'script/interpreter/line_fields.*' -- script/interpreter/line_fields platform/
  check 'script/opcodes.h' -- 
  check 'script/compiler/*' -- script/compiler/ script/opcodes.h script/interpreter/line_fields archive/ config/ platform/
  check 'movie/*' -- movie/ platform/
  check 'sound/ogg_vorbis.*' 'sound/wav.*' 'sound/zuvo.h' 'sound/zuvo.cpp' 'sound/pcm.h' -- sound/pcm.h sound/ogg_vorbis.h sound/wav.h sound/zuvo.h platform/
} )
if [ -n "$out" ]; then
  echo "$out"
  echo "layering: a library below the engine includes a header from above it"
  exit 1
fi
echo "layering: the format and platform libraries include nothing from the engine"
