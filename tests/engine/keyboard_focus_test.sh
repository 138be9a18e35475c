#!/bin/sh
# Tab and Shift+Tab in the headless player at a three-option choice: the
# pointer goes to the centre of the next (previous) plate, wrapping at either
# end, and the keypad Enter then picks the plate under it.
#
#   keyboard_focus_test.sh VELM VELM_FIXTURE WORK_DIR
set -eu
VELM=$1
FIXTURE=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$WORK/start.S" <<'SRC'
@SELECT
{
<one
	!V1=1
<two
	!V1=2
<three
	!V1=3
}
@STOP
SRC
# The window's top at 400 puts the plates in the upper half of the picture.
"$FIXTURE" "$WORK/game" --window-y 400 _start="$WORK/start.S" || fail "fixture build failed"

cat > "$WORK/input.txt" <<'IN'
10 move 5 5
20 key TAB
24 key TAB
28 key TAB
32 key TAB
35 keydown LSHIFT
36 key TAB
40 key TAB
41 keyup LSHIFT
46 key NUMPADENTER
IN
"$VELM" --headless --game "$WORK/game" --frames 62 --input "$WORK/input.txt" \
  --dump-state 18:"$WORK/s18.json" --dump-state 22:"$WORK/s22.json" \
  --dump-state 26:"$WORK/s26.json" --dump-state 30:"$WORK/s30.json" \
  --dump-state 34:"$WORK/s34.json" --dump-state 38:"$WORK/s38.json" \
  --dump-state 42:"$WORK/s42.json" --dump-state 60:"$WORK/s60.json" 2>"$WORK/err.txt" ||
  fail "headless run failed: $(cat "$WORK/err.txt")"

field() { grep -o "\"$1\": -*[0-9]*" "$2" | head -n 1 | sed 's/.*: //'; }
[ "$(field scene_state "$WORK/s18.json")" = 2 ] || fail "the choice is not shown at frame 18"
[ "$(field mouse_y "$WORK/s18.json")" = 5 ] || fail "the pointer moved before Tab"
# Plates are 40 high, 20 apart; the first is centred at 130.
# FRAME:EXPECTED_Y (Tab, Tab, Tab, Tab wraps, Shift+Tab wraps back, Shift+Tab)
for step in 22:130 26:190 30:250 34:130 38:250 42:190; do
  frame=${step%%:*}
  want=${step#*:}
  x=$(field mouse_x "$WORK/s$frame.json")
  y=$(field mouse_y "$WORK/s$frame.json")
  [ "$x" = 320 ] && [ "$y" = "$want" ] ||
    fail "frame $frame: the pointer is at ($x, $y), expected (320, $want)"
done
grep -q '"V": \[0,2,' "$WORK/s60.json" || fail "the keypad Enter did not pick the second option"
echo "keyboard focus: 1 passed, 0 failed"
