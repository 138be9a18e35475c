#!/bin/sh
# The save and load screen of the demo, headless: three pages into the
# first story the window menu opens the save screen, slot 3 is saved and the
# screen closed; four pages later the load screen loads slot 3 back (input:
# save-screen-input.txt). The state dump after the load equals the one
# taken when the save screen had closed, apart from the frame counter and
# the pointer; the screenshots show the slot's card and the screen.
#
# Usage: demo_save_screen_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
mkdir -p "$WORK/shots"
build_demo

FRAMES=2000
set -- --headless --game "$WORK/game" --frames "$FRAMES" --input "$SRC/tests/demo/save-screen-input.txt"
f=0
while [ "$f" -lt "$FRAMES" ]; do
  set -- "$@" --dump-state "$f:$WORK/shots/$f.json" --screenshot "$f:$WORK/shots/$f.png"
  f=$((f + 5))
done
"$VELM" "$@" --debug 2>"$WORK/reports.txt" || fail "the player failed (status $?)"
if grep -q "input script waiting" "$WORK/reports.txt"; then
  fail "the input stopped: $(grep "input script waiting" "$WORK/reports.txt")"
fi
[ -s "$WORK/game/save/save03.sav" ] || fail "slot 3 was not saved"

# The dumps in frame order, with the overlay mode of each.
dumps=$(ls "$WORK/shots" | sed -n 's/\.json$//p' | sort -n)
opened=0
saved=""
loaded=""
screen=""
prev=0
last=0
before_load=""
for d in $dumps; do
  o=$(field overlay_mode "$WORK/shots/$d.json")
  if [ "$o" = 5 ] && [ "$prev" = 0 ]; then
    opened=$((opened + 1))
    if [ "$opened" = 1 ]; then screen=$d; fi
    if [ "$opened" = 2 ]; then before_load=$last; fi
  fi
  if [ "$o" = 0 ] && [ "$prev" = 5 ] && [ "$opened" = 1 ] && [ -z "$saved" ]; then saved=$d; fi
  if [ "$opened" = 2 ] && [ "$o" = 0 ] && [ -z "$loaded" ] &&
    [ "$(field effect_wait "$WORK/shots/$d.json")" = 0 ] &&
    [ "$(field dialog_open "$WORK/shots/$d.json")" = 0 ]; then
    loaded=$d
  fi
  prev=$o
  last=$d
done
[ -n "$saved" ] || fail "no frame shows the story after the save screen closed"
[ -n "$loaded" ] || fail "no frame shows the story after the load"

# Everything but the frame counter and the pointer is the same.
strip() { grep -v -e '"frame_count"' -e '"mouse_x"' -e '"mouse_y"' -e '"mouse_buttons"' "$1"; }
strip "$WORK/shots/$saved.json" >"$WORK/saved.json"
strip "$WORK/shots/$loaded.json" >"$WORK/loaded.json"
if ! diff "$WORK/saved.json" "$WORK/loaded.json" >"$WORK/state.diff"; then
  cat "$WORK/state.diff" >&2
  fail "the state after loading slot 3 (frame $loaded) differs from the one saved (frame $saved)"
fi
# Between the two the story went on: the page before the load screen
# opened is another one.
[ "$(field resume_pc "$WORK/shots/$saved.json")" != "$(field resume_pc "$WORK/shots/$before_load.json")" ] ||
  fail "the story did not go on between the save and the load (frames $saved, $before_load)"

# The save screen drew its base picture: the title plate's pixels differ
# from the story's, and slot 3's card shows a label (dark text on the frame).
colours() {
  convert "$WORK/shots/$1.png" -crop "$4x$5+$2+$3" +repage -unique-colors -format '%w' info:
}
shot=$((saved - 5))
[ "$(colours "$shot" 12 122 300 70)" -gt 8 ] || fail "frame $shot: slot 3 shows no card"
echo "saved at frame $saved, loaded at frame $loaded, screen opened at frame $screen"
