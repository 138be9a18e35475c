#!/bin/sh
# The demo game in a real window (run under xvfb-run, no window manager),
# clicked through its first pages with xdotool, each page compared with the
# headless player's screenshot of the same state.
#
#   demo_window_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
#
# The window's frames run in real time, so only states that stay put until
# the next click are compared: the title menu, and pages of the first story
# fully typed and waiting for a click. The headless run clicks at the same
# places, and its state dumps confirm that each reference frame is such a
# state. Only the picture below the 20-pixel menu strip is compared, without
# the animated click-wait mark. Then the player is sent SIGTERM and must end
# with status 0. Screenshots are left in WORK_DIR.
set -u
. "$(dirname "$0")/common.sh"

strip_h=20
# The click-wait mark: 16 x 16 at (588, 114) in the window at (10, 330).
mark_x=598
mark_y=444
# Places clicked, in picture coordinates: the title's first plate, and a
# spot on the scene away from the quick buttons.
title_x=320
title_y=125
page_x=320
page_y=240


mkdir -p "$WORK/home" "$WORK/headless"
build_demo
# The window run gets a game folder of its own: the headless run leaves its
# saved data (text already read) in its folder.
cp -r "$WORK/game" "$WORK/game-window"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"

# --- The headless references. ----------------------------------------------
# The pointer rests on the scene; at frame 250 it clicks the title's first
# plate, then the scene every 100 frames. References: the title menu at 240,
# and three pages at 420, 520 and 620.
cat >"$WORK/headless-input.txt" <<EOF
20 move $page_x $page_y
245 move $title_x $title_y
250 click left $title_x $title_y
255 move $page_x $page_y
430 click left $page_x $page_y
530 click left $page_x $page_y
EOF
refs="240 420 520 620"
set --
for f in $refs; do
  set -- "$@" --screenshot "$f:$WORK/headless/$f.png" --dump-state "$f:$WORK/headless/$f.json"
done
"$VELM" --headless --game "$WORK/game" --frames 630 --input "$WORK/headless-input.txt" "$@" \
  2>"$WORK/headless-reports.txt" || fail "the headless run failed (status $?)"
j="$WORK/headless/240.json"
[ "$(field current_script "$j")" = STITLE ] && [ "$(field scene_state "$j")" = 2 ] ||
  fail "headless frame 240 is not the title menu"
for f in 420 520 620; do
  j="$WORK/headless/$f.json"
  [ "$(field current_script "$j")" = STORY1 ] && [ "$(field wait_kind "$j")" = 1 ] ||
    fail "headless frame $f is not a page of the first story waiting for a click"
done
# Successive references differ (the clicks turned pages).
for pair in "420 520" "520 620"; do
  set -- $pair
  [ "$(compare -metric AE "$WORK/headless/$1.png" "$WORK/headless/$2.png" null: 2>&1)" != 0 ] ||
    fail "headless frames $1 and $2 show the same picture"
done

# --- The window. -----------------------------------------------------------
start_window "$WORK/game-window"
xdotool mousemove --window "$wid" "$page_x" $((page_y + strip_h)) || fail "xdotool cannot move the pointer"

wait_for 240
click "$title_x" "$title_y"
wait_for 420
click "$page_x" "$page_y"
wait_for 520
click "$page_x" "$page_y"
wait_for 620

kill -TERM "$pid" || fail "cannot send SIGTERM"
wait_for_exit SIGTERM
echo "demo window test passed: $(tr '\n' ' ' <"$WORK/differences.txt" | tail -c 200)"
