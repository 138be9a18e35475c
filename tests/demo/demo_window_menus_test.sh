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

# The right-click menu opens at the pointer: rows of 20 pixels.
menu_x=300
menu_y=200


mkdir -p "$WORK/home" "$WORK/headless"
build_demo
cp -r "$WORK/game" "$WORK/game-window"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"

# --- The headless references. ----------------------------------------------
# Counted from the name panel (asked_at): +190 the first page; the menu
# opened at +200 with its third row hovered (+220); its first row, "窓消",
# clicked at +225 hides the window (+240); a click brings it back (+260).
start_input "$WORK/headless-input.txt"
probe_start "$WORK/headless-input.txt" 600
cat >>"$WORK/headless-input.txt" <<EOI
+200 click right $menu_x $menu_y
+210 move $((menu_x + 20)) $((menu_y + 55))
+225 click left $((menu_x + 20)) $((menu_y + 15))
+245 click left $page_x $page_y
EOI
title=$((title_at + 2))
asked=$((asked_at + 10))
page1=$((asked_at + 190))
menu_open=$((asked_at + 220))
hidden=$((asked_at + 240))
shown=$((asked_at + 260))
set -- --screenshot "$title:$WORK/headless/title.png" --screenshot "$asked:$WORK/headless/asked.png"
for f in $page1 $menu_open $hidden $shown; do
  set -- "$@" --screenshot "$f:$WORK/headless/$f.png" --dump-state "$f:$WORK/headless/$f.json"
done
"$VELM" --headless --game "$WORK/game" --frames $(($shown + 10)) --input "$WORK/headless-input.txt" "$@" \
  2>"$WORK/headless-reports.txt" || fail "the headless run failed (status $?)"
[ "$(field popup_kind "$WORK/headless/$menu_open.json")" = 1 ] || fail "headless: no right-click menu at $menu_open"
[ "$(field popup_hover "$WORK/headless/$menu_open.json")" = 3 ] || fail "headless: the third row is not hovered"
[ "$(field popup_kind "$WORK/headless/$hidden.json")" = 0 ] || fail "headless: the menu is still open at $hidden"
[ "$(compare -metric AE "$WORK/headless/$page1.png" "$WORK/headless/$hidden.png" null: 2>&1)" != 0 ] ||
  fail "headless: hiding the window changed nothing"

# --- The window. -----------------------------------------------------------
start_window "$WORK/game-window"
xdotool mousemove --window "$wid" "$page_x" $((page_y + strip_h)) || fail "xdotool cannot move the pointer"
rclick() {
  xdotool mousemove --window "$wid" "$1" $(($2 + strip_h)) sleep 0.2 mousedown 3 sleep 0.15 mouseup 3 ||
    fail "xdotool cannot click"
}

wait_for title
click "$title_x" "$title_y"
answer_name
wait_for $page1
rclick "$menu_x" "$menu_y"
xdotool mousemove --window "$wid" $((menu_x + 20)) $((menu_y + 55 + strip_h))
wait_for $menu_open
click $((menu_x + 20)) $((menu_y + 15))
wait_for $hidden
click "$page_x" "$page_y"
wait_for $shown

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
# The question panel shows over the still page: its buttons' place (yes and
# no: picture rows 266 to 294, columns 192 to 448, doubled below the 32-row
# border) changes.
buttons="512x56+384+564"
import -window root "$WORK/root-page.png" 2>/dev/null || fail "cannot take a screenshot"
convert "$WORK/root-page.png" -crop "$buttons" +repage "$WORK/buttons-page.png"
xdotool mousemove 60 10 sleep 0.2 mousedown 1 sleep 0.15 mouseup 1
tries=0
while :; do
  import -window root "$WORK/root-question.png" 2>/dev/null &&
    convert "$WORK/root-question.png" -crop "$buttons" +repage "$WORK/buttons-question.png" &&
    d=$(difference "$WORK/buttons-page.png" "$WORK/buttons-question.png") &&
    awk -v d="$d" 'BEGIN { exit !(d != "" && d > 0.05) }' && break
  [ "$tries" -lt 100 ] || fail "ゲーム終了 asked nothing (see $WORK/root-question.png)"
  sleep 0.3
  tries=$((tries + 1))
done
xdotool mousemove 460 608 sleep 0.3 mousedown 1 sleep 0.15 mouseup 1
wait_for_exit "answering yes (see $WORK/root-question.png)"
[ "$(wc -c <"$WORK/game-window/save/save00.sav")" = 68629 ] || fail "no whole save00.sav after quitting"
echo "demo window menus test passed: $(tr '\n' ' ' <"$WORK/differences.txt" | tail -c 200)"
