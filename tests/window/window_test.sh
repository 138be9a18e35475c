#!/bin/sh
# Real-window test of the player, run under xvfb-run (no window manager).
#
#   window_test.sh MODE VELM VELM_FIXTURE WINDOW_CLOSE WORK_DIR
#
# Builds a fixture game (a 640x480 _CONFIG.VLM written here, and a start
# script that waits, built with VELM_FIXTURE), starts `velm GAME_DIR` and
# checks the window: its size is the picture plus the menu strip, its title is
# the configured one, the strip shows its labels, and a click on "終了" drops
# its list down. Then the player is asked to end, and must end with status 0:
#   menu_and_close  all of the above, then the window's close message
#                   (WM_DELETE_WINDOW, what a window manager's close button
#                   sends), through WINDOW_CLOSE;
#   sigterm         the window only, then SIGTERM;
#   stretch         under openbox, the W key stretches the picture over the
#                   screen (the window at the screen's size) and W again
#                   gives the window back, then the close message;
#   error_box       a game without its archives: start-up fails and the
#                   engine draws its message on a grey box in the picture;
#                   Return dismisses it and the player ends, with status 1
#                   for the failed start-up.
# Screenshots are left in WORK_DIR for a person to look at.
set -u
mode=$1
velm=$2
velm_fixture=$3
window_close=$4
work=$5

picture_w=640
picture_h=480
screen_w=1280                       # the X screen xvfb-run makes
screen_h=1024
strip_h=20                          # the menu strip above the picture
title_utf8='VELM window test 窓'
# Colours of the strip and its list (R,G,B).
strip_bg=240,240,240
strip_line=218,218,218
open_label=204,232,255
list_bg=242,242,242
list_border=204,204,204
row_hot=145,201,247

pid=
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  if [ -s "$work/velm.log" ]; then sed 's/^/  velm output: /' "$work/velm.log" >&2; fi
  exit 1
}

rm -rf "$work"
mkdir -p "$work/game" "$work/home"
if [ "$mode" != error_box ]; then
  printf '@STOP\n' >"$work/start.S"
  "$velm_fixture" "$work/game" _start="$work/start.S" || fail "cannot build the fixture game"
fi
# The fixture configuration: 2048 bytes, the title at offset 64 in CP932
# ("窓" is 0x91 0x8B), size code 0 (640x480) at byte 520.
config="$work/game/_CONFIG.VLM"
head -c 2048 /dev/zero >"$config"
printf 'VELM window test \221\213' | dd of="$config" bs=1 seek=64 conv=notrunc 2>/dev/null
# The registry and any per-user files stay inside the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"

wm=
if [ "$mode" = stretch ]; then
  # Full-screen windows are placed by the window manager (_NET_WM_STATE).
  command -v openbox >/dev/null || fail "the stretch test needs openbox"
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  # Ready once it has set the root window's supporting-WM-check property.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ "$tries" -lt 300 ] || fail "openbox did not start within 30 seconds"
    sleep 0.1
    tries=$((tries + 1))
  done
fi

"$velm" "$work/game" >"$work/velm.log" 2>&1 &
pid=$!

wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^VELM window test' | head -n 1)
[ -n "$wid" ] || fail "no window with the game's title appeared"

eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = "$picture_w" ] && [ "$HEIGHT" = "$((picture_h + strip_h))" ] ||
  fail "window is ${WIDTH}x${HEIGHT}, expected ${picture_w}x$((picture_h + strip_h))"
wx=$X
wy=$Y

title=$(LC_ALL=C.UTF-8 xprop -id "$wid" _NET_WM_NAME)
[ "$title" = "_NET_WM_NAME(UTF8_STRING) = \"$title_utf8\"" ] || fail "window title is: $title"

# R,G,B of the pixel at window position (x, y) of a screenshot.
pixel() {
  px=$((wx + $2))
  py=$((wy + $3))
  convert "$1" -format \
    "%[fx:int(255*p{$px,$py}.r+0.5)],%[fx:int(255*p{$px,$py}.g+0.5)],%[fx:int(255*p{$px,$py}.b+0.5)]" info:
}
# Darkest grey level (0-255) in a window rectangle of a screenshot.
darkest() {
  convert "$1" -crop "$4x$5+$((wx + $2))+$((wy + $3))" +repage -colorspace Gray \
    -format '%[fx:int(255*minima+0.5)]' info:
}
# Lightest grey level (0-255) in a window rectangle of a screenshot.
lightest() {
  convert "$1" -crop "$4x$5+$((wx + $2))+$((wy + $3))" +repage -colorspace Gray \
    -format '%[fx:int(255*maxima+0.5)]' info:
}
# Runs a check until it passes, for up to 10 seconds; false if it never does.
retry() {
  tries=0
  while [ "$tries" -lt 50 ]; do
    "$@" && return 0
    sleep 0.2
    tries=$((tries + 1))
  done
  return 1
}
# Screenshot into FILE; then whether the pixel at (x, y) has colour RGB.
shot_has() {
  import -window root "$1" 2>/dev/null && [ "$(pixel "$1" "$2" "$3")" = "$4" ]
}
shot_lacks() {
  import -window root "$1" 2>/dev/null && [ "$(pixel "$1" "$2" "$3")" != "$4" ]
}
# Screenshot into FILE; then whether the strip is drawn with its labels (the
# first one, "終了", in black).
strip_drawn() {
  import -window root "$1" 2>/dev/null &&
    [ "$(pixel "$1" $((picture_w - 10)) 5)" = "$strip_bg" ] &&
    [ "$(darkest "$1" 0 0 48 $((strip_h - 1)))" -lt 80 ]
}

if [ "$mode" = menu_and_close ]; then
  shot="$work/window.png"
  retry strip_drawn "$shot" ||
    fail "no menu strip with labels: background $(pixel "$shot" $((picture_w - 10)) 5)" \
      "(expected $strip_bg), darkest grey of the first label $(darkest "$shot" 0 0 48 19)"
  [ "$(pixel "$shot" $((picture_w - 10)) $((strip_h - 1)))" = "$strip_line" ] ||
    fail "the strip's bottom line is not at row $((strip_h - 1))"

  # A click on "終了" drops its list down over the picture.
  xdotool mousemove --window "$wid" 14 10 click 1
  shot="$work/menu_open.png"
  retry shot_has "$shot" 5 30 "$list_bg" || fail "the list of 終了 did not drop down"
  [ "$(pixel "$shot" 0 30)" = "$list_border" ] || fail "the list has no border at its left"
  [ "$(pixel "$shot" 3 3)" = "$open_label" ] || fail "the open label is not highlighted"
  [ "$(darkest "$shot" 20 $((strip_h + 4)) 90 20)" -lt 80 ] || fail "no text in the list's first row"

  # Pointing at the second row ("ゲーム終了") highlights it.
  xdotool mousemove --window "$wid" 60 $((strip_h + 1 + 3 + 22 + 11))
  retry shot_has "$work/menu_hover.png" 5 $((strip_h + 1 + 3 + 22 + 11)) "$row_hot" ||
    fail "the row under the pointer is not highlighted"

  # A click outside the list closes it without choosing anything.
  xdotool mousemove --window "$wid" 400 300 click 1
  retry shot_lacks "$work/menu_closed.png" 5 30 "$list_bg" || fail "the list did not close"

  "$window_close" "$wid" || fail "cannot send the close message"
elif [ "$mode" = sigterm ]; then
  kill -TERM "$pid" || fail "cannot send SIGTERM"
elif [ "$mode" = stretch ]; then
  # W stretches the picture over the whole screen (a borderless window at
  # the desktop's size, no strip) and W again gives the window back.
  # Under a window manager xdotool's positions include its frame, so this
  # mode checks sizes and leaves the screenshots for a person.
  sleep 1
  import -window root "$work/window.png" 2>/dev/null
  # Held for a few frames: the engine reads the keys once a frame.
  xdotool windowfocus --sync "$wid" keydown w sleep 0.2 keyup w || fail "cannot press W"
  stretched() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = "$screen_w" ] && [ "$HEIGHT" = "$screen_h" ]
  }
  retry stretched || fail "W did not stretch the window over the screen (${WIDTH}x${HEIGHT})"
  sleep 0.5
  import -window root "$work/stretched.png" 2>/dev/null
  xdotool windowfocus --sync "$wid" keydown w sleep 0.2 keyup w || fail "cannot press W again"
  windowed() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = "$picture_w" ] && [ "$HEIGHT" = "$((picture_h + strip_h))" ]
  }
  retry windowed || fail "W did not give the window back (${WIDTH}x${HEIGHT})"
  sleep 0.5
  import -window root "$work/window_again.png" 2>/dev/null
  "$window_close" "$wid" || fail "cannot send the close message"
else
  # The engine draws the message in white on a grey box centred on the
  # picture and waits for a key.
  retry shot_has "$work/error_box.png" $((picture_w / 2)) $((strip_h + picture_h / 2 - 45)) \
    128,128,128 || fail "no message box over the picture"
  [ "$(lightest "$work/error_box.png" 20 $((strip_h + picture_h / 2 - 10)) 600 40)" -gt 200 ] ||
    fail "no message text in the box"
  xdotool windowfocus --sync "$wid" keydown Return sleep 0.2 keyup Return ||
    fail "cannot press Return"
fi

tries=0
while kill -0 "$pid" 2>/dev/null; do
  [ "$tries" -lt 200 ] || fail "velm did not end within 20 seconds of being asked"
  sleep 0.1
  tries=$((tries + 1))
done
wait "$pid"
status=$?
pid=
if [ -n "$wm" ]; then kill -TERM "$wm" 2>/dev/null; fi
expected_status=0
[ "$mode" = error_box ] && expected_status=1
[ "$status" -eq "$expected_status" ] || fail "velm ended with status $status, expected $expected_status"
echo "window test ($mode) passed; screenshots in $work"
