#!/bin/sh
# Plays the demo's other two routes headless by their staged input scripts
# and checks where each ends, so that with the main playthrough every branch
# is taken once:
#   route-ending2.txt  the hero named ユウキ by typing, no hesitation, straight
#                      home, the second wish: ending 2
#   route-ending3.txt  the shrine, the cat left alone, home, the first wish:
#                      ending 3; then つづきから and おわる on the title menu
#
# Usage: demo_routes_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
build_demo

# play ROUTE: runs the route with a state dump every 10 frames and prints the
# path of the last dump (the player closes itself at the route's end).
play() {
  mkdir -p "$WORK/$1"
  set -- "$1" --headless --game "$WORK/game" --frames 6000 --input "$SRC/tests/demo/route-$1.txt"
  f=5
  while [ "$f" -lt 6000 ]; do
    set -- "$@" --dump-state "$f:$WORK/$1/$f.json"
    f=$((f + 10))
  done
  route=$1
  shift
  "$VELM" "$@" 2>"$WORK/$route/reports.txt" || fail "$route: the player failed (status $?)"
  if grep -q "input script waiting" "$WORK/$route/reports.txt"; then
    fail "$route stopped: $(grep "input script waiting" "$WORK/$route/reports.txt")"
  fi
  echo "$WORK/$route/$(ls "$WORK/$route" | sed -n 's/\.json$//p' | sort -n | tail -n 1).json"
}
# at_title FILE: the title menu is shown and nothing else is open.
at_title() {
  [ "$(field current_script "$1")" = STITLE ] && [ "$(field scene_state "$1")" = 2 ] &&
    [ "$(field dialog_open "$1")" = 0 ]
}

d=$(play ending2)
at_title "$d" || fail "ending2: not back at the title menu ($d)"
[ "$(var V 20 "$d")" = 2 ] || fail "ending2: affection V20 is $(var V 20 "$d"), not 2"
[ "$(var V 30 "$d")" = 2 ] || fail "ending2: V30 is $(var V 30 "$d"), not ending 2"
grep -q '"F": \[\]' "$d" || fail "ending2: a place on the town map was visited"
# The name typed at the start is the hero's name plate in the story.
grep -q '"names": \["ユウキ"' "$d" || fail "ending2: the hero is not named ユウキ: $(grep '"names"' "$d")"
grep -l '"speaker_name": "ユウキ"' "$WORK"/ending2/*.json >/dev/null || fail "ending2: ユウキ never speaks"
! grep -l '"speaker_name": "ハルト"' "$WORK"/ending2/*.json >/dev/null || fail "ending2: the default name still speaks"

d=$(play ending3)
at_title "$d" || fail "ending3: not back at the title menu ($d)"
[ "$(var V 20 "$d")" = 1 ] || fail "ending3: affection V20 is $(var V 20 "$d"), not 1"
[ "$(var V 30 "$d")" = 3 ] || fail "ending3: V30 is $(var V 30 "$d"), not ending 3"
grep -q '"F": \[12\]' "$d" || fail "ending3: not the shrine alone (F12 without F13)"
[ "$(var V 26 "$d")" = 1 ] || fail "ending3: つづきから was not chosen once"
[ "$(var V 27 "$d")" = 1 ] || fail "ending3: おわる was not chosen once"
echo "demo routes: endings 2 and 3, title options つづきから and おわる"
