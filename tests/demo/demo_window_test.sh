#!/bin/sh
# The demo game in a real window (run under xvfb-run, no window manager),
# clicked through its first pages with xdotool, each page compared with the
# headless player's screenshot of the same state.
#
#   demo_window_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
#
# The window's frames run in real time, so only states that stay put until
# the next click are compared: the title menu after the opening movie, the
# name panel (answered with Return), and pages of the first story fully
# typed and waiting for a click. The headless run clicks at the same
# places, and its state dumps confirm that each reference frame is such a
# state. Only the picture below the 20-pixel menu strip is compared, without
# the animated click-wait mark. Then the player is sent SIGTERM and must end
# with status 0. Screenshots are left in WORK_DIR.
set -u
. "$(dirname "$0")/common.sh"

mkdir -p "$WORK/home" "$WORK/headless"
build_demo
# The window run gets a game folder of its own: the headless run leaves its
# saved data (text already read) in its folder.
cp -r "$WORK/game" "$WORK/game-window"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"

# --- The headless references. ----------------------------------------------
# The pointer rests on the scene; once the title menu stands still it clicks
# the title's first plate, Return answers the name panel, and the scene is
# clicked every 100 frames. References: the title menu, the name panel, and
# three pages, counted from the frames the probe run finds.
start_input "$WORK/headless-input.txt"
probe_start "$WORK/headless-input.txt" 600
cat >>"$WORK/headless-input.txt" <<EOF
+200 click left $page_x $page_y
+300 click left $page_x $page_y
EOF
title=$((title_at + 2))
asked=$((asked_at + 10))
p1=$((asked_at + 190))
p2=$((asked_at + 290))
p3=$((asked_at + 390))
set -- --screenshot "$title:$WORK/headless/title.png" --dump-state "$title:$WORK/headless/title.json" \
  --screenshot "$asked:$WORK/headless/asked.png" --dump-state "$asked:$WORK/headless/asked.json"
for f in $p1 $p2 $p3; do
  set -- "$@" --screenshot "$f:$WORK/headless/$f.png" --dump-state "$f:$WORK/headless/$f.json"
done
"$VELM" --headless --game "$WORK/game" --frames $((p3 + 10)) --input "$WORK/headless-input.txt" "$@" \
  2>"$WORK/headless-reports.txt" || fail "the headless run failed (status $?)"
j="$WORK/headless/title.json"
[ "$(field current_script "$j")" = STITLE ] && [ "$(field scene_state "$j")" = 2 ] ||
  fail "headless frame $title is not the title menu"
[ "$(field dialog_open "$WORK/headless/asked.json")" = 1 ] || fail "headless frame $asked asks no name"
for f in $p1 $p2 $p3; do
  j="$WORK/headless/$f.json"
  [ "$(field current_script "$j")" = STORY1 ] && [ "$(field wait_kind "$j")" = 1 ] ||
    fail "headless frame $f is not a page of the first story waiting for a click"
done
grep -q '"names": \["ハルト"' "$WORK/headless/$p1.json" || fail "Return did not keep the default name ハルト"
# Successive references differ (the clicks turned pages).
for pair in "$p1 $p2" "$p2 $p3"; do
  set -- $pair
  [ "$(compare -metric AE "$WORK/headless/$1.png" "$WORK/headless/$2.png" null: 2>&1)" != 0 ] ||
    fail "headless frames $1 and $2 show the same picture"
done

# --- The window. -----------------------------------------------------------
start_window "$WORK/game-window"
xdotool mousemove --window "$wid" "$page_x" $((page_y + strip_h)) || fail "xdotool cannot move the pointer"

wait_for title
click "$title_x" "$title_y"
answer_name
wait_for $p1
click "$page_x" "$page_y"
wait_for $p2
click "$page_x" "$page_y"
wait_for $p3

kill -TERM "$pid" || fail "cannot send SIGTERM"
wait_for_exit SIGTERM
echo "demo window test passed: $(tr '\n' ' ' <"$WORK/differences.txt" | tail -c 200)"
