#!/bin/sh
# "標準サイズ" while the window manager has the window maximised: the window
# goes back to the picture size, the picture fills it below the strip, and a
# click on a choice plate picks that plate. Before that, the maximised window
# shows the picture scaled and centred. Needs a window manager (openbox) in
# the X server of its own (xvfb-run).
#
#   standard_size_test.sh VELM VELM_FIXTURE WORK_DIR
set -u
velm=$1
velm_fixture=$2
work=$3

pid=
wm=
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null; fi
  if [ -s "$work/velm.log" ]; then sed 's/^/  velm output: /' "$work/velm.log" >&2; fi
  exit 1
}
for tool in openbox wmctrl; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/bootstrap installs it)"
done

rm -rf "$work"
mkdir -p "$work/home" "$work/bin"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
# A green picture with three plates; each plate sends its own address to the
# desktop's handler.
cat >"$work/start.S" <<'SRC'
@BG S0F0,0
@SELECT
{
<one
	@WEB mailto:one@example.org
<two
	@WEB mailto:two@example.org
<three
	@WEB mailto:three@example.org
}
@STOP
SRC
"$velm_fixture" "$work/game" --title "VELM size test" --window-y 400 _start="$work/start.S" ||
  fail "cannot build the fixture game"
cat >"$work/bin/xdg-open" <<EOT
#!/bin/sh
printf '%s\n' "\$@" >"$work/args.tmp"
mv "$work/args.tmp" "$work/args"
EOT
chmod +x "$work/bin/xdg-open"

openbox >"$work/openbox.log" 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  [ "$tries" -lt 50 ] || fail "the window manager did not start"
  sleep 0.2
  tries=$((tries + 1))
done

PATH="$work/bin:$PATH" "$velm" "$work/game" >"$work/velm.log" 2>&1 &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^VELM size test' | head -n 1)
[ -n "$wid" ] || fail "no window with the game's title appeared"

# Green level (0-255) of the pixel at client position (x, y) of the window.
green() {
  import -window "$wid" "$work/shot.png" 2>/dev/null &&
    convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.g+0.5)]" info:
}
# Runs a check until it passes, for up to 10 seconds.
retry() {
  tries=0
  while [ "$tries" -lt 50 ]; do
    "$@" && return 0
    sleep 0.2
    tries=$((tries + 1))
  done
  return 1
}
size_is() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]
}
size_above() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" -gt "$1" ] && [ "$HEIGHT" -gt "$2" ]
}
is_green() { [ "$(green "$1" "$2")" -gt 200 ]; }
is_black() { [ "$(green "$1" "$2")" -lt 30 ]; }

retry size_is 640 500 || fail "the window did not open at 640x500"
retry is_green 320 260 || fail "the picture is not drawn"

wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz ||
  fail "cannot ask for a maximised window"
retry size_above 700 520 || fail "the window manager did not maximise the window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
mw=$WIDTH
mh=$HEIGHT
# The picture scaled to fit below the strip and centred: green in the middle
# and at both sides of the scaled picture, black beyond.
scale_num=$(((mh - 20) * 1000 / 480))
[ $((mw * 1000 / 640)) -lt "$scale_num" ] && scale_num=$((mw * 1000 / 640))
pw=$((640 * scale_num / 1000))
ph=$((480 * scale_num / 1000))
px=$(((mw - pw) / 2))
py=$((20 + (mh - 20 - ph) / 2))
retry is_green $((mw / 2)) $((py + ph / 2)) || fail "maximised: no picture in the middle"
is_green $((px + 4)) $((py + 4)) || fail "maximised: the picture's top left is not at ($px, $py)"
is_green $((px + pw - 5)) $((py + ph - 5)) || fail "maximised: the picture does not reach its bottom right"
if [ "$px" -gt 4 ]; then
  is_black $((px - 4)) $((py + 4)) || fail "maximised: the picture is not centred"
fi

# "標準サイズ", added once the window was scaled, is the last label of the
# strip: after 終了 (40 pixels wide), セーブ (52), ロード (52), 設定 (40) and
# 最大化 (52); it is 76 pixels wide.
xdotool mousemove --window "$wid" 274 10 click 1
retry size_is 640 500 || {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  fail "after the standard-size item the window is ${WIDTH}x${HEIGHT}, not 640x500"
}
sleep 1
retry is_green 4 24 || fail "standard size: the picture does not start below the strip"
is_green 635 495 || fail "standard size: the picture does not fill the window"

# Tab twice from outside the plates puts the pointer on the centre of the
# second plate, (320, 190) of the picture.
# The window's origin on the screen, as xdotool places the pointer in it.
xdotool mousemove --window "$wid" 0 0
sleep 0.2
eval "$(xdotool getmouselocation --shell)"
wx=$X
wy=$Y
xdotool mousemove --window "$wid" 5 300
sleep 0.5
# Each key is held a few frames: the engine reads the keys once a frame.
xdotool windowfocus --sync "$wid"
for n in 1 2; do
  xdotool keydown Tab
  sleep 0.1
  xdotool keyup Tab
  sleep 0.3
done
pointer_on_second_plate() {
  eval "$(xdotool getmouselocation --shell)"
  [ "$((X - wx))" = 320 ] && [ "$((Y - wy))" = 210 ]
}
retry pointer_on_second_plate || fail "Tab did not move the pointer onto the second plate: it is at ($((X - wx)), $((Y - wy)))"

# A click on the second plate, centred at (320, 190) of the picture.
xdotool mousemove --window "$wid" 320 210 click 1
retry test -e "$work/args" || fail "the click on the plate was lost"
[ "$(cat "$work/args")" = "mailto:two@example.org" ] || fail "the click picked: $(cat "$work/args")"

kill -TERM "$pid"
wait "$pid"
status=$?
pid=
kill "$wm" 2>/dev/null
[ "$status" -eq 0 ] || fail "the player ended with status $status"
echo "1 passed, 0 failed"
