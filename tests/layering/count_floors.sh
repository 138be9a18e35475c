#!/bin/sh
# Prints the layering figures of the engine library: upward includes per
# folder, the files including engine/engine.h, and the references from one
# module's folder into another module's record.
# Usage: count_floors.sh REPO_ROOT
set -eu
. "$(dirname "$0")/floors.sh"
src="$1/src"
echo "upward includes per folder:"
upward_includes "$src" | sed 's|/[^/]*: includes.*||' | sort | uniq -c
echo "upward includes in all: $(upward_includes "$src" | wc -l)"
echo "files below engine/ including engine/engine.h:"
(cd "$src" && engine_files . | grep -vE '^(engine|debug)/' | xargs grep -l '^#include "engine/engine.h"') |
  sed 's|/[^/]*$||' | sort | uniq -c
echo "files including engine/engine.h in all: $(grep -rl '^#include "engine/engine.h"' "$src" | wc -l)"
echo "cross-record references (folder: record count) below engine/:"
record_uses "$src" | sed 's/^/  /'
echo "cross-record references in all: $(record_uses "$src" | awk '{s += $NF} END {print s + 0}')"
