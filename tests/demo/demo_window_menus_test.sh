#!/bin/sh
# The right-click menu, the menu bar and quitting in a real window (run under
# xvfb-run, no window manager). The right-click menu is opened on the first
# story page, hovered and used to hide the message window, each state
# compared with the headless player's picture after the same clicks; then W
# stretches the picture over the screen, the pointer at the top drops the
# menu bar, its first item asks whether to quit, and "yes" must end the
# player with status 0 after it has saved its persistent data.
#
#   demo_window_menus_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -u
. "$(dirname "$0")/common.sh"

strip_h=20
mark_x=598
mark_y=444
title_x=320
title_y=125
page_x=320
page_y=240
# The right-click menu opens at the pointer: rows of 20 pixels.
menu_x=300
menu_y=200


mkdir -p "$WORK/home" "$WORK/headless"
build_demo
cp -r "$WORK/game" "$WORK/game-window"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"

# --- The headless references. ----------------------------------------------
# 420 the first page; the menu opened at 430 with its third row hovered
# (450); its first row, "窓消", clicked at 455 hides the window (470); a click
# brings it back (490).
cat >"$WORK/headless-input.txt" <<EOI
20 move $page_x $page_y
245 move $title_x $title_y
250 click left $title_x $title_y
255 move $page_x $page_y
430 click right $menu_x $menu_y
440 move $((menu_x + 20)) $((menu_y + 55))
455 click left $((menu_x + 20)) $((menu_y + 15))
475 click left $page_x $page_y
EOI
refs="240 420 450 470 490"
set --
for f in $refs; do
  set -- "$@" --screenshot "$f:$WORK/headless/$f.png" --dump-state "$f:$WORK/headless/$f.json"
done
"$VELM" --headless --game "$WORK/game" --frames 500 --input "$WORK/headless-input.txt" "$@" \
  2>"$WORK/headless-reports.txt" || fail "the headless run failed (status $?)"
[ "$(field popup_kind "$WORK/headless/450.json")" = 1 ] || fail "headless: no right-click menu at 450"
[ "$(field popup_hover "$WORK/headless/450.json")" = 3 ] || fail "headless: the third row is not hovered"
[ "$(field popup_kind "$WORK/headless/470.json")" = 0 ] || fail "headless: the menu is still open at 470"
[ "$(compare -metric AE "$WORK/headless/420.png" "$WORK/headless/470.png" null: 2>&1)" != 0 ] ||
  fail "headless: hiding the window changed nothing"

# --- The window. -----------------------------------------------------------
start_window "$WORK/game-window"
xdotool mousemove --window "$wid" "$page_x" $((page_y + strip_h)) || fail "xdotool cannot move the pointer"
rclick() {
  xdotool mousemove --window "$wid" "$1" $(($2 + strip_h)) sleep 0.2 mousedown 3 sleep 0.15 mouseup 3 ||
    fail "xdotool cannot click"
}

wait_for 240
click "$title_x" "$title_y"
wait_for 420
rclick "$menu_x" "$menu_y"
xdotool mousemove --window "$wid" $((menu_x + 20)) $((menu_y + 55 + strip_h))
wait_for 450
click $((menu_x + 20)) $((menu_y + 15))
wait_for 470
click "$page_x" "$page_y"
wait_for 490

# --- W: the picture stretched over the 1280 x 1024 screen (scale 2, 16
# picture rows of border above and below); the menu bar drops when the
# pointer is in the top 24 pixels. -----------------------------------------
xdotool windowfocus --sync "$wid" keydown w sleep 0.15 keyup w || fail "cannot press W"
tries=0
while :; do
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 1024 ] && break
  [ "$tries" -lt 100 ] || fail "W did not stretch the window over the screen (${WIDTH}x$HEIGHT)"
  sleep 0.1
  tries=$((tries + 1))
done
xdotool mousemove 60 10
# grey RGB at screen X Y: "R,G,B" of the root window's pixel.
pixel() {
  import -window root "$WORK/root-bar.png" 2>/dev/null
  convert "$WORK/root-bar.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
tries=0
while [ "$(pixel 600 40)" != "192,192,192" ]; do
  [ "$tries" -lt 100 ] || fail "the menu bar never dropped (pixel $(pixel 600 40); see $WORK/root-bar.png)"
  sleep 0.2
  tries=$((tries + 1))
done
# Its first item, "ゲーム終了", asks whether to quit; "yes" sits in the left
# half of the panel.
xdotool mousemove 60 10 sleep 0.2 mousedown 1 sleep 0.15 mouseup 1
sleep 1
import -window root "$WORK/root-question.png" 2>/dev/null
xdotool mousemove 460 608 sleep 0.3 mousedown 1 sleep 0.15 mouseup 1
wait_for_exit "answering yes (see $WORK/root-question.png)"
[ "$(wc -c <"$WORK/game-window/save/save00.sav")" = 68629 ] || fail "no whole save00.sav after quitting"
echo "demo window menus test passed: $(tr '\n' ' ' <"$WORK/differences.txt" | tail -c 200)"
