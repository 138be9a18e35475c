#!/bin/sh
# A quick save and a quick load in a real window (run under xvfb-run, no
# window manager): the demo is clicked to its first story page, saved with
# the S key, clicked on to the next page and loaded back with the L key. The
# save files must appear whole, and after the load the window must show what
# the headless player shows after the same keys and clicks: the first page
# again.
#
#   demo_quick_save_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
#
# Only the picture below the 20-pixel menu strip is compared, without the
# animated click-wait mark (as in demo_window_test.sh). Screenshots are left
# in WORK_DIR.
set -u
. "$(dirname "$0")/common.sh"

mkdir -p "$WORK/home" "$WORK/headless"
build_demo
cp -r "$WORK/game" "$WORK/game-window"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"

# --- The headless references. ----------------------------------------------
# Counted from the name panel (asked_at): the first story page waits at
# +190; S at +195 saves it (the "saved" notice takes clicks for 32 frames),
# the click at +240 turns to the second page (+330), L at +335 loads the
# first page back (+510).
start_input "$WORK/headless-input.txt"
probe_start "$WORK/headless-input.txt" 600
cat >>"$WORK/headless-input.txt" <<EOI
+195 key S
+240 click left $page_x $page_y
+335 key L
EOI
title=$((title_at + 2))
asked=$((asked_at + 10))
page1=$((asked_at + 190))
page2=$((asked_at + 330))
loaded=$((asked_at + 510))
set -- --screenshot "$title:$WORK/headless/title.png" --screenshot "$asked:$WORK/headless/asked.png"
for f in $page1 $page2 $loaded; do
  set -- "$@" --screenshot "$f:$WORK/headless/$f.png" --dump-state "$f:$WORK/headless/$f.json"
done
"$VELM" --headless --game "$WORK/game" --frames $(($loaded + 10)) --input "$WORK/headless-input.txt" "$@" \
  2>"$WORK/headless-reports.txt" || fail "the headless run failed (status $?)"
for f in $page1 $page2 $loaded; do
  j="$WORK/headless/$f.json"
  [ "$(field current_script "$j")" = STORY1 ] && [ "$(field wait_kind "$j")" = 1 ] &&
    [ "$(field effect_wait "$j")" = 0 ] ||
    fail "headless frame $f is not a settled page of the first story waiting for a click"
done
[ -s "$WORK/game/save/save81.sav" ] || fail "the headless quick save wrote no save81.sav"
[ "$(compare -metric AE "$WORK/headless/$page1.png" "$WORK/headless/$page2.png" null: 2>&1)" != 0 ] ||
  fail "headless frames $page1 and $page2 show the same picture"
[ "$(compare -metric AE "$WORK/headless/$page2.png" "$WORK/headless/$loaded.png" null: 2>&1)" != 0 ] ||
  fail "the headless quick load did not change the picture"
slot_size=$(wc -c <"$WORK/game/save/save81.sav")

# --- The window. -----------------------------------------------------------
start_window "$WORK/game-window"
xdotool mousemove --window "$wid" "$page_x" $((page_y + strip_h)) || fail "xdotool cannot move the pointer"

# press KEY: a key held for a few frames, the window focused first.
press() {
  xdotool windowfocus --sync "$wid" keydown "$1" sleep 0.15 keyup "$1" || fail "cannot press $1"
}

saves="$WORK/game-window/save"
wait_for title
click "$title_x" "$title_y"
answer_name
wait_for $page1
[ ! -e "$saves/save81.sav" ] || fail "save81.sav exists before the quick save"
press s
tries=0
while [ ! -s "$saves/save81.sav" ]; do
  [ "$tries" -lt 100 ] || fail "the S key wrote no save81.sav within 10 seconds"
  sleep 0.1
  tries=$((tries + 1))
done
[ "$(wc -c <"$saves/save81.sav")" = "$slot_size" ] ||
  fail "save81.sav is $(wc -c <"$saves/save81.sav") bytes, the headless one $slot_size"
[ "$(wc -c <"$saves/save00.sav")" = 68629 ] || fail "save00.sav is not a whole persistent data file"
# The "saved" notice takes clicks until it has faded (32 frames): page 1
# shows again once it has, and a click it took is made again.
wait_for $page1
click_until $page2 $page1 "$page_x" "$page_y"
press l
wait_for $loaded

kill -TERM "$pid" || fail "cannot send SIGTERM"
wait_for_exit SIGTERM
ls "$saves" | grep -q '\.tmp-' && fail "a temporary file was left in the save folder"
echo "demo quick save test passed: $(tr '\n' ' ' <"$WORK/differences.txt" | tail -c 200)"
