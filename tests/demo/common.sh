# Shared by the demo tests, each called with the arguments SOURCE_DIR
# BUILD_DIR VELM WORK_DIR and sourcing this file first:
#   . "$(dirname "$0")/common.sh"
# Sets SRC, BUILD, VELM and WORK, empties WORK, and points the player at an
# empty registry there (so the player-set name is the configured default).
SRC=$1
BUILD=$2
VELM=$3
WORK=$4
rm -rf "$WORK"
mkdir -p "$WORK"
VELM_REGISTRY="$WORK/registry.ini"
export VELM_REGISTRY

# Places of the demo's 640 x 480 picture the window tests use: the height of
# the window's menu strip above the picture, the click-wait mark (16 x 16 at
# (588, 114) in the message window at (10, 330)), the title's はじめから
# plate, and a spot on the scene away from the quick buttons.
strip_h=20
mark_x=598
mark_y=444
title_x=320
title_y=125
page_x=320
page_y=240

# fail MESSAGE: says why, stops a player started in a window ($pid) and
# shows what it printed ($WORK/velm.log), and ends the test.
pid=
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  if [ -s "$WORK/velm.log" ]; then sed 's/^/  velm output: /' "$WORK/velm.log" >&2; fi
  exit 1
}

# start_window GAME_DIR: the player in a window on GAME_DIR (its output in
# $WORK/velm.log); sets pid, the window id wid and its position wx, wy.
start_window() {
  SDL_AUDIODRIVER=dummy "$VELM" "$1" >"$WORK/velm.log" 2>&1 &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^VELM' | head -n 1)
  [ -n "$wid" ] || fail "no window of the demo appeared"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  wx=$X
  wy=$Y
}

# wait_for_exit WHAT: waits up to 20 seconds for the player to end after
# WHAT, which must leave it with status 0.
wait_for_exit() {
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    [ "$tries" -lt 200 ] || fail "velm did not end within 20 seconds of $1"
    sleep 0.1
    tries=$((tries + 1))
  done
  wait "$pid"
  status=$?
  pid=
  [ "$status" -eq 0 ] || fail "velm ended with status $status"
}

# build_demo [EXTRA_SCRIPTS_DIR]: the demo game in $WORK/game, built with the
# project's tools (demo/build-game.sh).
build_demo() {
  "$SRC/demo/build-game.sh" "$BUILD" "$WORK/game" "$@" >"$WORK/build.log" 2>&1 ||
    { cat "$WORK/build.log" >&2; fail "building the demo game failed"; }
}

# field NAME FILE: the value of a top-level number or string field of a
# state dump.
field() { sed -n "s/^[{ ]*\"$1\": *\"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p" "$2" | head -n 1; }
# var BANK N FILE: element N of a dumped variable bank.
var() { sed -n "s/^ *\"$1\": \[\(.*\)\],*$/\1/p" "$3" | cut -d, -f$(($2 + 1)); }

# Comparing the window of a running player with the headless references.
# The caller sets WORK, the window id wid, its position wx, wy, the height
# of the menu strip strip_h and the click-wait mark's corner mark_x, mark_y;
# the references are $WORK/headless/NAME.png.
# masked IN OUT: the picture without the click-wait mark.
masked() {
  convert "$1" -fill black -draw "rectangle $mark_x,$mark_y $((mark_x + 15)),$((mark_y + 15))" "$2"
}
# difference A B: root-mean-square difference of two pictures, 0 to 1.
difference() {
  compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}
# matches NAME: the window's picture now is the headless reference NAME, up
# to a small difference (the pictures are drawn by the same code; the window
# passes through the display's pixel format).
matches() {
  import -window root "$WORK/root-$1.png" 2>/dev/null || return 1
  convert "$WORK/root-$1.png" -crop "640x480+$wx+$((wy + strip_h))" +repage "$WORK/window-$1.png"
  masked "$WORK/window-$1.png" "$WORK/w.png"
  masked "$WORK/headless/$1.png" "$WORK/h.png"
  d=$(difference "$WORK/w.png" "$WORK/h.png")
  echo "$1: $d" >>"$WORK/differences.txt"
  awk -v d="$d" 'BEGIN { exit !(d != "" && d < 0.01) }'
}
# Waits up to 30 seconds for the window to show reference NAME.
wait_for() {
  tries=0
  while [ "$tries" -lt 100 ]; do
    matches "$1" && return 0
    sleep 0.3
    tries=$((tries + 1))
  done
  fail "the window never showed what the headless run shows at frame $1" \
    "(last difference $(tail -n 1 "$WORK/differences.txt"); see $WORK/window-$1.png)"
}

# A click as a hand makes it: the button held for a few frames (the player
# reads the buttons once a frame).
click() {
  xdotool mousemove --window "$wid" "$1" $(($2 + strip_h)) sleep 0.2 mousedown 1 sleep 0.15 mouseup 1 ||
    fail "xdotool cannot click"
}

# click_until NAME BACK X Y: clicks at X, Y until the window shows reference
# NAME. A click that something on the screen took (the "saved" notice of a
# quick save) leaves reference BACK standing; the click is made again once
# BACK has stood for two seconds after it, at most three times.
click_until() {
  clicks=0
  while [ "$clicks" -lt 3 ]; do
    click "$3" "$4"
    clicks=$((clicks + 1))
    clicked_at=$(date +%s)
    tries=0
    while [ "$tries" -lt 100 ]; do
      matches "$1" && return 0
      if [ $(($(date +%s) - clicked_at)) -ge 3 ] && matches "$2"; then break; fi
      sleep 0.3
      tries=$((tries + 1))
    done
    [ "$tries" -lt 100 ] || break
  done
  fail "the window never showed what the headless run shows at frame $1 after $clicks clicks" \
    "(last difference $(tail -n 1 "$WORK/differences.txt"); see $WORK/window-$1.png)"
}

# The window tests start a new game as a player does: the opening movie, the
# title menu, はじめから clicked at (title_x, title_y), the hero's name asked
# and Return pressed on the default. start_input FILE writes the staged
# headless input of that (the pointer resting at page_x, page_y); the lines a
# test appends to FILE, "+N EVENT ...", belong to the stage that starts when
# the name panel opens, Return being pressed at +20.
start_input() {
  cat >"$1" <<EOI
20 move $page_x $page_y
wait script=STITLE scene_state=2 effect_wait=0
+5 move $title_x $title_y
+10 click left $title_x $title_y
+15 move $page_x $page_y
wait dialog_open=1
+20 key RETURN
EOI
}
# probe_start INPUT FRAMES: plays INPUT headless for FRAMES frames with the
# state dumped after every frame (in $WORK/probe), and sets title_at, the
# first frame the title menu stands still, and asked_at, the first frame the
# name panel is open; references are taken at frames counted from them, so
# that a longer movie or title fade moves them along.
probe_start() {
  probe_input=$1
  probe_frames=$2
  rm -rf "$WORK/probe"
  mkdir -p "$WORK/probe"
  set --
  f=0
  while [ "$f" -lt "$probe_frames" ]; do
    set -- "$@" --dump-state "$f:$WORK/probe/$f.json"
    f=$((f + 1))
  done
  # Its saved data (pages read) goes to a folder of its own, so that the
  # reference run that follows starts as fresh as the window.
  "$VELM" --headless --game "$WORK/game" --save-dir "$WORK/probe/save" \
    --frames "$probe_frames" --input "$probe_input" "$@" \
    2>"$WORK/probe-reports.txt" || fail "the headless probe run failed (status $?)"
  title_at=
  asked_at=
  f=0
  while [ "$f" -lt "$probe_frames" ]; do
    j="$WORK/probe/$f.json"
    if [ -z "$title_at" ] && [ "$(field current_script "$j")" = STITLE ] &&
      [ "$(field scene_state "$j")" = 2 ] && [ "$(field effect_wait "$j")" = 0 ]; then
      title_at=$f
    fi
    if [ -n "$title_at" ] && [ "$(field dialog_open "$j")" = 1 ]; then
      asked_at=$f
      break
    fi
    f=$((f + 1))
  done
  [ -n "$title_at" ] || fail "the headless probe never reached a still title menu"
  [ -n "$asked_at" ] || fail "the headless probe never asked the hero's name after はじめから"
  rm -rf "$WORK/probe"
}
# answer_name: in the window, waits for the name panel (headless reference
# "asked", taken at asked_at + 10) and presses Return on the default name.
answer_name() {
  wait_for asked
  xdotool windowfocus --sync "$wid" keydown Return sleep 0.15 keyup Return || fail "cannot press Return"
}
