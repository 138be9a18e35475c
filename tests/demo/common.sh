# Shared by the demo tests, each called with the arguments SOURCE_DIR
# BUILD_DIR VELM WORK_DIR and sourcing this file first:
#   . "$(dirname "$0")/common.sh"
# Sets SRC, BUILD, VELM and WORK, empties WORK, and points the player at an
# empty registry there (so the player-set name is the configured default).
SRC=$1
BUILD=$2
VELM=$3
WORK=$4
rm -rf "$WORK"
mkdir -p "$WORK"
VELM_REGISTRY="$WORK/registry.ini"
export VELM_REGISTRY

fail() { echo "FAIL: $*" >&2; exit 1; }

# build_demo [EXTRA_SCRIPTS_DIR]: the demo game in $WORK/game, built with the
# project's tools (demo/build-game.sh).
build_demo() {
  "$SRC/demo/build-game.sh" "$BUILD" "$WORK/game" "$@" >"$WORK/build.log" 2>&1 ||
    { cat "$WORK/build.log" >&2; fail "building the demo game failed"; }
}

# field NAME FILE: the value of a top-level number or string field of a
# state dump.
field() { sed -n "s/^[{ ]*\"$1\": *\"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p" "$2" | head -n 1; }
# var BANK N FILE: element N of a dumped variable bank.
var() { sed -n "s/^ *\"$1\": \[\(.*\)\],*$/\1/p" "$3" | cut -d, -f$(($2 + 1)); }
