#!/bin/sh
# A click made in one go (xdotool presses and releases the button back to
# back, well within one frame) reaches the game in the real window: the
# story waits for a click, and the click lets it go on to a WEB command,
# whose address reaches a stand-in xdg-open. The handler is not waited for:
# it is still running when the player is asked to end. Run under xvfb-run.
#
#   click_latch_test.sh VELM VELM_FIXTURE WORK_DIR [RATIO]
#
# RATIO (default 1) is the pixel ratio the display's density should give: the
# 640x480 picture then fills 640*RATIO x 480*RATIO physical pixels below the
# 20-pixel menu strip, and the click, made low in the picture, is mapped back
# to picture pixels (a click mapped past the picture's bottom is ignored).
set -u
velm=$1
velm_fixture=$2
work=$3
ratio=${4:-1}

pid=
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  if [ -s "$work/velm.log" ]; then sed 's/^/  velm output: /' "$work/velm.log" >&2; fi
  exit 1
}

rm -rf "$work"
mkdir -p "$work/game" "$work/home" "$work/bin"
# "=" waits for a click; then the address goes to the desktop's handler.
printf '=\n@WEB mailto:someone@example.org\n@STOP\n' >"$work/start.S"
"$velm_fixture" "$work/game" _start="$work/start.S" || fail "cannot build the fixture game"
config="$work/game/_CONFIG.VLM"
head -c 2048 /dev/zero >"$config"
printf 'VELM click test' | dd of="$config" bs=1 seek=64 conv=notrunc 2>/dev/null
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"

# The stand-in handler records its arguments and then takes its time.
cat >"$work/bin/xdg-open" <<EOT
#!/bin/sh
printf '%s\n' "\$@" >"$work/args.tmp"
mv "$work/args.tmp" "$work/args"
sleep 30
EOT
chmod +x "$work/bin/xdg-open"

PATH="$work/bin:$PATH" "$velm" "$work/game" >"$work/velm.log" 2>&1 &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^VELM click test' | head -n 1)
[ -n "$wid" ] || fail "no window with the game's title appeared"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = "$((640 * ratio))" ] && [ "$HEIGHT" = "$((480 * ratio + 20))" ] ||
  fail "window is ${WIDTH}x${HEIGHT}, expected $((640 * ratio))x$((480 * ratio + 20))"
xdotool mousemove --window "$wid" $((320 * ratio)) $((20 + 400 * ratio))
sleep 1  # the story reaches its wait
[ ! -e "$work/args" ] || fail "the story went on without a click"
xdotool click 1

tries=0
while [ ! -e "$work/args" ] && [ "$tries" -lt 50 ]; do
  sleep 0.2
  tries=$((tries + 1))
done
[ -e "$work/args" ] || fail "the click was lost: the story never reached WEB"
[ "$(cat "$work/args")" = "mailto:someone@example.org" ] ||
  fail "the handler got: $(cat "$work/args")"
# The handler still sleeps; the player runs on and ends when asked.
kill -0 "$pid" 2>/dev/null || fail "the player is gone"
kill -TERM "$pid"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "the player ended with status $status"
echo "1 passed, 0 failed"
