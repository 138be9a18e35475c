#!/bin/sh
# velm-pack new writes a starter game that builds with its own build script
# (the checker finding nothing to say) and plays headless to its end: the
# title's choice, the scene's pages and choice, and the question whether to
# end the game, with no script report on the way.
# Usage: velm_pack_new_test.sh VELM_PACK VELMC VELM
set -eu
PACK=$1
VELMC=$2
VELM=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "velm_pack_new: $*" >&2
  exit 1
}

"$PACK" new "$WORK/mygame" --size 800x600 >"$WORK/new.txt" || fail "new failed"
for f in game.toml build.sh scripts/_start.S scripts/scene1.S pictures/sys_tw.png \
  pictures/sys_clickw.png pictures/SYS_QB01A.png pictures/sys_sel.png pictures/hero.png; do
  [ -s "$WORK/mygame/$f" ] || fail "no $f"
done
# A second game into the same folder is refused and changes nothing.
before=$(ls -lR "$WORK/mygame" | md5sum)
if "$PACK" new "$WORK/mygame" 2>"$WORK/again.txt"; then fail "new wrote over a game"; fi
grep -q "exists and is not empty" "$WORK/again.txt" || fail "no reason given: $(cat "$WORK/again.txt")"
[ "$(ls -lR "$WORK/mygame" | md5sum)" = "$before" ] || fail "the refused new changed the folder"

# Command one: build (and check).
VELMC="$VELMC" VELM_PACK="$PACK" sh "$WORK/mygame/build.sh" >"$WORK/build.txt" 2>&1 ||
  fail "build.sh failed: $(cat "$WORK/build.txt")"
grep -q "checked 5 scripts: 0 errors, 0 warnings" "$WORK/build.txt" ||
  fail "the checker had something to say: $(cat "$WORK/build.txt")"

# Command two: play, here headless and driven to the end.
cat >"$WORK/input.txt" <<'INPUT'
wait scene_state=2 effect_wait=0 script=_START
+4 key TAB
+10 key RETURN
wait script=SCENE1 scene_state=1
every 12 click left 40 40
wait scene_state=2 effect_wait=0 script=SCENE1
+4 key TAB
+10 key RETURN
wait scene_state=1
every 12 click left 40 40
wait dialog_open=2
+2 move 41 41
INPUT
"$VELM" --headless --game "$WORK/mygame/game" --save-dir "$WORK/save" --frames 1500 \
  --input "$WORK/input.txt" --dump-state 1499:"$WORK/end.json" 2>"$WORK/play.txt" ||
  fail "the player failed: $(cat "$WORK/play.txt")"
if grep -q "input script waiting" "$WORK/play.txt"; then
  fail "the game did not reach its end: $(cat "$WORK/play.txt")"
fi
if grep -q "script report" "$WORK/play.txt"; then fail "reports: $(cat "$WORK/play.txt")"; fi
grep -q '"dialog_open": 2' "$WORK/end.json" || fail "no end question at the end"
echo "velm_pack_new: a new game built and played to its end"
