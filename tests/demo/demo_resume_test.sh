#!/bin/sh
# Saving through the slot screen, quitting, and resuming in a new run: the
# demo's main route is played to its second choice of the first story and
# saved into slot 3 from the window menu's セーブ; the player is closed. A
# new run on the same game folder chooses つづきから on the title, loads slot
# 3 from the load screen, must stand on the same choice with the same state,
# and plays the rest of the main route to the end, which must be the same
# ending, with the same variables, as the main route played in one go.
#
#   demo_resume_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
build_demo
ROUTE="$SRC/tests/demo/route-main.txt"

# dumps NAME: every tenth frame's state of run NAME ($WORK/NAME/F.json).
play() { # NAME INPUT
  mkdir -p "$WORK/$1"
  set -- "$1" "$2" --headless --game "$WORK/game" --frames 6000 --input "$2"
  f=5
  while [ "$f" -lt 6000 ]; do
    set -- "$@" --dump-state "$f:$WORK/$1/$f.json"
    f=$((f + 10))
  done
  name=$1
  shift 2
  "$VELM" "$@" 2>"$WORK/$name/reports.txt" || fail "$name: the player failed (status $?)"
  if grep -q "input script waiting" "$WORK/$name/reports.txt"; then
    fail "$name stopped: $(grep "input script waiting" "$WORK/$name/reports.txt")"
  fi
}
last() { echo "$WORK/$1/$(ls "$WORK/$1" | sed -n 's/\.json$//p' | sort -n | tail -n 1).json"; }
# The state of a dump without what moves on its own.
story_state() {
  grep -v -e '"frame_count"' -e '"mouse_' -e '"reports"' -e '"popup_' -e '"resume_' \
    -e '"backlog_' "$1"
}

# --- The reference: the main route in one go, on a copy of the game. -------
cp -r "$WORK/game" "$WORK/game-reference"
mv "$WORK/game" "$WORK/game-fresh"
mv "$WORK/game-reference" "$WORK/game"
play reference "$ROUTE"
reference=$(last reference)
rm -rf "$WORK/game"
mv "$WORK/game-fresh" "$WORK/game"

# The route up to (not into) the second choice of the first story, and from
# that choice on.
second=$(grep -n '^wait scene_state=2 effect_wait=0 script=STORY1$' "$ROUTE" | sed -n 2p | cut -d: -f1)
[ -n "$second" ] || fail "route-main.txt has no second choice in the first story"
head -n "$second" "$ROUTE" >"$WORK/first.txt"
cat >>"$WORK/first.txt" <<'EOI'
+20 menu セーブ
# Slot 3 (300 x 70 at (12, 122)) is empty: saved at once; the right click
# closes the screen; then the player is closed.
wait overlay_mode=5 effect_wait=0
+5 move 162 157
+10 click left 162 157
+40 click right 300 300
wait overlay_mode=0 scene_state=2
+20 close
EOI
play first "$WORK/first.txt"
[ -s "$WORK/game/save/save03.sav" ] || fail "slot 3 was not saved through the screen"
saved=$(last first)

cat >"$WORK/second.txt" <<'EOI'
# The title: つづきから opens the load screen; slot 3, then yes.
wait scene_state=2 effect_wait=0 script=STITLE
+2 move 320 185
+6 click left 320 185
wait overlay_mode=5 effect_wait=0
+5 move 162 157
+10 click left 162 157
wait dialog_open=7
+5 move 240 280
+10 click left 240 280
EOI
tail -n +"$second" "$ROUTE" >>"$WORK/second.txt"
play second "$WORK/second.txt"

# Right after the load: the same choice, the same state as when saved.
loaded=""
for d in $(ls "$WORK/second" | sed -n 's/\.json$//p' | sort -n); do
  j="$WORK/second/$d.json"
  if [ "$(field overlay_mode "$j")" = 0 ] && [ "$(field current_script "$j")" = STORY1 ] &&
    [ "$(field scene_state "$j")" = 2 ] && [ "$(field effect_wait "$j")" = 0 ]; then
    loaded=$j
    break
  fi
done
[ -n "$loaded" ] || fail "the second run never stood on the first story's choice after loading"
story_state "$saved" >"$WORK/saved.txt"
story_state "$loaded" >"$WORK/loaded.txt"
for key in '"V"' '"F"' '"current_script"' '"scene_state"' '"names"'; do
  [ "$(grep "$key" "$WORK/saved.txt")" = "$(grep "$key" "$WORK/loaded.txt")" ] ||
    fail "after the load $key differs: $(grep "$key" "$WORK/loaded.txt") (saved: $(grep "$key" "$WORK/saved.txt"))"
done

# The end: the same ending and variables as the route in one go.
end=$(last second)
for n in 20 30; do
  [ "$(var V $n "$end")" = "$(var V $n "$reference")" ] ||
    fail "V$n is $(var V $n "$end") after resuming, $(var V $n "$reference") in one go"
done
[ "$(grep '"F"' "$end")" = "$(grep '"F"' "$reference")" ] || fail "the F flags differ at the end"
[ "$(field current_script "$end")" = STITLE ] || fail "the resumed run did not end on the title"
echo "demo resume: saved at the choice through the slot screen, loaded from the title in a new run, ending $(var V 30 "$end") as in one go"
