#!/bin/sh
# The quick-save and auto-save rings on the demo's main route, headless, read
# back with velm-pack save dump. The route (route-main.txt) is played with
# the S key pressed twice on every story stretch after the title: sixteen
# quick saves, more than the ring's ten slots. The choices and town maps
# save by themselves into the auto-save ring.
#
# Checked:
# - slots 81-90 all hold a whole save, and in ring order: from 90 down to 81
#   the saves go forward along the route, 81 being the newest (the second
#   story), and none is from before the first choice, where the first quick
#   saves were made (the oldest fell out of the ring);
# - slots 91-97 hold the seven choice-point saves of the route (two at the
#   first question, three town maps, the shrine's question, the wish), 98-100
#   nothing: 91 is the wish in the second story, 97 and 96 the first
#   question;
# - the persistent data file is whole.
#
# Usage: demo_save_rings_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
build_demo
PACK=$BUILD/apps/velm-pack/velm-pack
SAVES=$WORK/game/save

# Two quick saves in every story stage after the title's: 25 and 55 frames
# after the stage starts (the notice of the first has faded by the second).
awk '{ print }
     /^every 10 click left 600 40$/ && seen { print "+25 key S"; print "+55 key S" }
     /^wait scene_state=2 effect_wait=0 script=STITLE$/ { seen = 1 }' \
  "$SRC/tests/demo/route-main.txt" >"$WORK/input.txt"

"$VELM" --headless --game "$WORK/game" --frames 6000 --input "$WORK/input.txt" --debug \
  2>"$WORK/reports.txt" || fail "the player failed (status $?)"
if grep -q "input script waiting" "$WORK/reports.txt"; then
  fail "the route stopped: $(grep "input script waiting" "$WORK/reports.txt")"
fi

# dump N: velm-pack's dump of slot N (two digits), failing on a damaged file.
dump() {
  "$PACK" save dump "$SAVES/save$1.sav" >"$WORK/dump$1.txt" 2>&1 ||
    fail "velm-pack cannot read save$1.sav: $(cat "$WORK/dump$1.txt")"
  # The first line gives the file's size and the size its header expects.
  head -n 1 "$WORK/dump$1.txt" | grep -q '(\([0-9]*\) bytes, .*, \1 bytes expected)' ||
    fail "save$1.sav is not whole: $(head -n 1 "$WORK/dump$1.txt")"
}
# script N, pc N, page N: what the dump of slot N says.
script() { sed -n 's/^script: "\(.*\)"$/\1/p' "$WORK/dump$1.txt"; }
pc() { sed -n 's/^ *S802 resume_pc: \([0-9]*\)$/\1/p' "$WORK/dump$1.txt"; }
page() { sed -n 's/^page_text: "\(.*\)"$/\1/p' "$WORK/dump$1.txt"; }
# place N: a number that grows along the main route, from the script (the
# first story, then the second) and the resume point within it.
place() {
  case $(script "$1") in
  STORY1) echo $((100000 + $(pc "$1"))) ;;
  STORY2) echo $((200000 + $(pc "$1"))) ;;
  *) fail "save$1.sav is in the script $(script "$1"), not on the route's stories" ;;
  esac
}

"$PACK" save dump "$SAVES/save00.sav" >"$WORK/dump00.txt" 2>&1 ||
  fail "the persistent data file is damaged: $(cat "$WORK/dump00.txt")"

# --- The quick-save ring. ----------------------------------------------------
for n in 81 82 83 84 85 86 87 88 89 90; do
  [ -s "$SAVES/save$n.sav" ] || fail "quick-save slot $n is empty after sixteen quick saves"
  dump "$n"
done
dump 97
first_question=$((100000 + $(pc 97)))
previous=0
for n in 90 89 88 87 86 85 84 83 82 81; do
  p=$(place "$n")
  [ "$p" -ge "$previous" ] || fail "quick-save slot $n ($p) is older than the slot above it ($previous)"
  [ "$p" -gt "$first_question" ] ||
    fail "quick-save slot $n is from before the first choice: the oldest saves stayed in the ring"
  previous=$p
done
[ "$(script 81)" = STORY2 ] || fail "the newest quick save (81) is not in the second story: $(script 81)"

# --- The auto-save ring. -----------------------------------------------------
for n in 91 92 93 94 95 96 97; do
  [ -s "$SAVES/save$n.sav" ] || fail "auto-save slot $n is empty after the route's seven choice points"
  dump "$n"
done
for n in 98 99 100; do
  [ ! -e "$SAVES/save$n.sav" ] || fail "auto-save slot $n holds a save: more choice-point saves than choice points"
done
[ "$(script 91)" = STORY2 ] || fail "the newest auto-save (91) is not the wish in the second story: $(script 91)"
for n in 96 97; do
  case $(page "$n") in
  *ハルトくんも来るよね*) ;;
  *) fail "auto-save slot $n is not the first question: $(page "$n")" ;;
  esac
done

echo "demo save rings test passed: quick saves 81-90 from $(place 90) to $(place 81), auto-saves 91-97"
