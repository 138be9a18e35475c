#!/bin/sh
# The slot screen and the configuration screen in a real window (run under
# xvfb-run, no window manager), reached through the window menu's strip as
# a player does: on the first story page セーブ opens the save screen and a
# click on the empty slot 3 saves there; two pages later ロード opens the
# load screen, slot 3 is clicked and the question answered yes. The page
# loaded must look as the headless player's after the same inputs, and the
# save file must be there. Then 設定 opens the configuration screen, the
# music volume slider is dragged to the left with the button held, and the
# screen's ゲーム終了 and yes end the player; the persistent data file it
# writes must hold the new volume, the one the headless run reaches with the
# same drag.
#
#   demo_window_slots_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -u
. "$(dirname "$0")/common.sh"

# Slot 3 of the save and load screens (300 x 70 at (12, 122)); the yes
# button of a question (96 x 28 at (192, 266)).
slot_x=162
slot_y=157
yes_x=240
yes_y=280
# The music volume slider (control 25: 430..560 at y 84..108, knob 12
# wide): the knob of the first-run value 200 is near x 528; it is dragged to
# x 460. A resting place for the pointer where no control lies, and the
# configuration screen's ゲーム終了 button.
knob_x=528
knob_y=96
drag_x=460
rest_x=600
rest_y=470
quit_x=580
quit_y=434
# The slot card's label holds the time of the save: masked when the load
# screen is compared.
card="12 122 312 192"

mkdir -p "$WORK/home" "$WORK/headless"
build_demo
cp -r "$WORK/game" "$WORK/game-window"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"

# --- The headless inputs: the same steps, menus chosen by name. -------------
start_input "$WORK/input.txt"
cat >>"$WORK/input.txt" <<EOI
+200 menu セーブ
wait overlay_mode=5 effect_wait=0
+5 move $slot_x $slot_y
+10 click left $slot_x $slot_y
+40 click right $page_x $page_y
wait overlay_mode=0
+100 click left $page_x $page_y
+200 click left $page_x $page_y
+300 menu ロード
wait overlay_mode=5 effect_wait=0
+5 move $slot_x $slot_y
+10 click left $slot_x $slot_y
wait dialog_open=7
+5 move $yes_x $yes_y
+10 click left $yes_x $yes_y
wait dialog_open=0 overlay_mode=0
+58 move $rest_x $rest_y
+60 menu 設定
wait overlay_mode=4 effect_wait=0
+5 move $knob_x $knob_y
+10 press left
+14 move 510 $knob_y
+18 move 490 $knob_y
+22 move 470 $knob_y
+26 move $drag_x $knob_y
+32 release left
+50 move $quit_x $quit_y
+55 click left $quit_x $quit_y
wait dialog_open=2
+10 move $yes_x $yes_y
+20 click left $yes_x $yes_y
EOI

# A run with the state dumped after every frame (its saves in a folder of
# its own) finds the frames of the states compared.
mkdir -p "$WORK/states"
set --
f=0
while [ "$f" -lt 1500 ]; do
  set -- "$@" --dump-state "$f:$WORK/states/$f.json"
  f=$((f + 1))
done
"$VELM" --headless --game "$WORK/game" --save-dir "$WORK/states/save" --frames 1500 \
  --input "$WORK/input.txt" "$@" 2>"$WORK/states-reports.txt" || fail "the headless run failed (status $?)"
grep -q "input script waiting" "$WORK/states-reports.txt" &&
  fail "the headless inputs stopped: $(grep "input script waiting" "$WORK/states-reports.txt")"
# first FROM FIELD=VALUE...: the first dumped frame from FROM on where every
# field has that value.
first() {
  f=$1
  shift
  while [ -f "$WORK/states/$f.json" ]; do
    ok=1
    for c in "$@"; do
      [ "$(field "${c%%=*}" "$WORK/states/$f.json")" = "${c#*=}" ] || { ok=0; break; }
    done
    [ "$ok" = 1 ] && { echo "$f"; return 0; }
    f=$((f + 1))
  done
  echo "FAIL: no frame of the headless run from $1 on has $*" >&2
  return 1
}
title=$(first 0 current_script=STITLE scene_state=2 effect_wait=0) || exit 1
asked=$(first "$title" dialog_open=1) || exit 1
save_screen=$(first "$asked" overlay_mode=5 effect_wait=0) || exit 1
back=$(first "$save_screen" overlay_mode=0) || exit 1
load_screen=$(first "$back" overlay_mode=5 effect_wait=0) || exit 1
question=$(first "$load_screen" dialog_open=7) || exit 1
loaded=$(first "$question" dialog_open=0 overlay_mode=0) || exit 1
config=$(first "$loaded" overlay_mode=4 effect_wait=0) || exit 1
quit=$(first "$config" dialog_open=2) || exit 1
# The references: each a few frames into its stage, where nothing moves.
refs="title:$((title + 2)) asked:$((asked + 10)) page1:$((asked + 190)) save_screen:$((save_screen + 4))
  saved:$((save_screen + 38))
  page2:$((back + 190)) page3:$((back + 290)) load_screen:$((load_screen + 4)) question:$((question + 4))
  loaded:$((loaded + 40)) config:$((config + 4)) dragged:$((config + 40)) quit:$((quit + 8))"
set --
for r in $refs; do
  set -- "$@" --screenshot "${r#*:}:$WORK/headless/${r%%:*}.png" --dump-state "${r#*:}:$WORK/headless/${r%%:*}.json"
done
rm -rf "$WORK/states"
"$VELM" --headless --game "$WORK/game" --frames 1500 --input "$WORK/input.txt" "$@" \
  2>"$WORK/headless-reports.txt" || fail "the headless reference run failed (status $?)"

# The references show what they are meant to.
h="$WORK/headless"
for r in page1 page2 page3 loaded; do
  [ "$(field current_script "$h/$r.json")" = STORY1 ] && [ "$(field wait_kind "$h/$r.json")" = 1 ] &&
    [ "$(field effect_wait "$h/$r.json")" = 0 ] && [ "$(field overlay_mode "$h/$r.json")" = 0 ] ||
    fail "headless reference $r is not a settled page of the first story"
done
[ "$(compare -metric AE "$h/page3.png" "$h/loaded.png" null: 2>&1)" != 0 ] ||
  fail "headless: loading slot 3 did not change the picture of page 3"
[ "$(field resume_pc "$h/loaded.json")" = "$(field resume_pc "$h/page1.json")" ] &&
  [ "$(field resume_pc "$h/loaded.json")" != "$(field resume_pc "$h/page3.json")" ] ||
  fail "headless: the page loaded is not the page saved"
[ "$(field overlay_mode "$h/dragged.json")" = 4 ] || fail "headless: the configuration screen closed during the drag"
[ "$(field dialog_open "$h/quit.json")" = 2 ] || fail "headless: ゲーム終了 asked nothing"
[ -s "$WORK/game/save/save03.sav" ] || fail "the headless run saved nothing into slot 3"
music=$(var G 91 "$h/dragged.json")
[ "$(var G 91 "$h/config.json")" = 200 ] && [ "$music" -lt 100 ] ||
  fail "headless: the drag took the music volume from $(var G 91 "$h/config.json") to $music"

# --- The window. -------------------------------------------------------------
# strip_label N: the centre (window x) of the Nth label of the menu strip,
# found in the picture of the strip: labels are dark text on a light strip,
# 16 pixels or more apart.
strip_label() {
  import -window root "$WORK/root-strip.png" 2>/dev/null || fail "cannot take a screenshot"
  convert "$WORK/root-strip.png" -crop "640x19+$wx+$wy" +repage -colorspace Gray -threshold 70% \
    -scale '640x1!' -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),0: *(\([0-9]*\).*/\1 \2/p' |
    awk -v n="$1" '$2 < 255 { if (start == "") start = $1; else if ($1 - last > 9) { if (++k == n) print int((start + last) / 2); start = $1 } last = $1 }
      END { if (start != "" && ++k == n) print int((start + last) / 2) }'
}
# menu X: clicks the strip's label at X and brings the pointer back onto the
# scene, where the headless run (which chooses menu items by name) keeps it.
menu() {
  xdotool mousemove --window "$wid" "$1" 10 sleep 0.2 mousedown 1 sleep 0.15 mouseup 1 sleep 0.1 \
    mousemove --window "$wid" "$page_x" $((page_y + strip_h)) || fail "xdotool cannot click the menu strip"
}
# wait_masked NAME X1 Y1 X2 Y2: wait_for NAME with that rectangle blacked
# out in both pictures as well.
wait_masked() {
  name=$1
  convert "$h/$name.png" -fill black -draw "rectangle $2,$3 $4,$5" "$h/$name-masked.png"
  tries=0
  while :; do
    import -window root "$WORK/root-$name.png" 2>/dev/null &&
      convert "$WORK/root-$name.png" -crop "640x480+$wx+$((wy + strip_h))" +repage \
        -fill black -draw "rectangle $2,$3 $4,$5" "$WORK/window-$name.png" &&
      masked "$WORK/window-$name.png" "$WORK/w.png" && masked "$h/$name-masked.png" "$WORK/h.png" &&
      d=$(difference "$WORK/w.png" "$WORK/h.png") && echo "$name: $d" >>"$WORK/differences.txt" &&
      awk -v d="$d" 'BEGIN { exit !(d != "" && d < 0.01) }' && return 0
    [ "$tries" -lt 100 ] || fail "the window never showed $name (see $WORK/window-$name.png)"
    sleep 0.3
    tries=$((tries + 1))
  done
}

saves="$WORK/game-window/save"
start_window "$WORK/game-window"
xdotool mousemove --window "$wid" "$page_x" $((page_y + strip_h)) || fail "xdotool cannot move the pointer"
wait_for title
click "$title_x" "$title_y"
answer_name
wait_for page1
save_x=$(strip_label 2)
load_x=$(strip_label 3)
config_x=$(strip_label 4)
[ -n "$config_x" ] || fail "the menu strip does not show four labels (see $WORK/root-strip.png)"

# Save: セーブ, slot 3, the save file written; a right click closes the screen.
[ ! -e "$saves/save03.sav" ] || fail "save03.sav exists before saving"
menu "$save_x"
wait_for save_screen
click "$slot_x" "$slot_y"
tries=0
while [ ! -s "$saves/save03.sav" ]; do
  [ "$tries" -lt 100 ] || fail "clicking slot 3 wrote no save03.sav within 10 seconds"
  sleep 0.1
  tries=$((tries + 1))
done
[ "$(wc -c <"$saves/save03.sav")" = "$(wc -c <"$WORK/game/save/save03.sav")" ] ||
  fail "save03.sav is $(wc -c <"$saves/save03.sav") bytes, the headless one $(wc -c <"$WORK/game/save/save03.sav")"
# Its label: the time and the chapter's scene title.
"$BUILD/apps/velm-pack/velm-pack" save dump "$saves/save03.sav" | grep -q '^label: ".*\\n第一話　放課後"$' ||
  fail "save03.sav is not labelled with the scene title 第一話　放課後"
# The screen settled with the new card (its time masked), then a right click.
# shellcheck disable=SC2086
wait_masked saved $card
xdotool mousemove --window "$wid" "$page_x" $((page_y + strip_h)) sleep 0.2 mousedown 3 sleep 0.15 mouseup 3
wait_for page1

# Two pages on, then ロード, slot 3 and yes: page 1 again.
click "$page_x" "$page_y"
wait_for page2
click "$page_x" "$page_y"
wait_for page3
menu "$load_x"
# shellcheck disable=SC2086
wait_masked load_screen $card
click "$slot_x" "$slot_y"
# shellcheck disable=SC2086
wait_masked question $card
click "$yes_x" "$yes_y"
wait_for loaded

# 設定, the music slider dragged with the button held.
menu "$config_x"
xdotool mousemove --window "$wid" "$rest_x" $((rest_y + strip_h))
wait_for config
y=$((knob_y + strip_h))
xdotool mousemove --window "$wid" "$knob_x" "$y" sleep 0.2 mousedown 1 sleep 0.2 \
  mousemove --window "$wid" 510 "$y" sleep 0.1 mousemove --window "$wid" 490 "$y" sleep 0.1 \
  mousemove --window "$wid" 470 "$y" sleep 0.1 mousemove --window "$wid" "$drag_x" "$y" sleep 0.2 \
  mouseup 1 || fail "xdotool cannot drag"
wait_for dragged

# ゲーム終了 and yes: the player ends and keeps the volume in its persistent data.
click "$quit_x" "$quit_y"
wait_for quit
click "$yes_x" "$yes_y"
wait_for_exit "answering yes to ゲーム終了"
dump=$("$BUILD/apps/velm-pack/velm-pack" save dump "$saves/save00.sav") ||
  fail "velm-pack cannot read the save00.sav the window wrote"
kept=$(echo "$dump" | sed -n 's/^ *G90 //p' | cut -d' ' -f2)
[ "$kept" = "$music" ] || fail "save00.sav keeps the music volume $kept, the headless drag reached $music"
ls "$saves" | grep -q '\.tmp-' && fail "a temporary file was left in the save folder"
echo "demo window slots test passed (music volume 200 -> $kept): $(tr '\n' ' ' <"$WORK/differences.txt" | tail -c 300)"
