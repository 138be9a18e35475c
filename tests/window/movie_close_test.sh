#!/bin/sh
# Real-window test of a long movie, run under xvfb-run: the player starts an
# hour-long movie (made here with the ffmpeg tool) at once; half a second
# after the window shows, the movie's picture must be on the screen (or come
# within ten seconds: a player busy decoding the movie before its first
# picture fails here), and the player is then asked to end:
#   close    the window's close message (WM_DELETE_WINDOW) through
#            WINDOW_CLOSE;
#   sigterm  SIGTERM.
# It must end in order, while the movie plays: status 0 and the persistent
# data written by the shutdown steps.
#
#   movie_close_test.sh MODE VELM VELM_FIXTURE WINDOW_CLOSE WORK_DIR
set -u
mode=$1
velm=$2
velm_fixture=$3
window_close=$4
work=$5

pid=
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  if [ -s "$work/velm.log" ]; then sed 's/^/  velm output: /' "$work/velm.log" >&2; fi
  exit 1
}

rm -rf "$work"
mkdir -p "$work/game/vl_anim" "$work/home"
printf '@ANIM hour.mkv\n@STOP\n' >"$work/start.S"
"$velm_fixture" "$work/game" _start="$work/start.S" || fail "cannot build the fixture game"
# 640x480 (size code 0), titled "VELM movie test".
config="$work/game/_CONFIG.VLM"
head -c 2048 /dev/zero >"$config"
printf 'VELM movie test' | dd of="$config" bs=1 seek=64 conv=notrunc 2>/dev/null
# An hour of a red 32x24 picture at one picture a second, with a tone.
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i color=c=red:s=32x24:r=1:d=3600 \
  -f lavfi -i sine=frequency=440:sample_rate=4000:duration=3600 \
  -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p -c:a pcm_u8 \
  "$work/game/vl_anim/hour.mkv" || fail "the ffmpeg tool could not make the movie"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"

"$velm" "$work/game" >"$work/velm.log" 2>&1 &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^VELM movie test' | head -n 1)
[ -n "$wid" ] || fail "no window with the game's title appeared"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The movie's centre: the picture's centre below the 20-pixel menu strip.
cx=$((X + 320))
cy=$((Y + 20 + 240))
red_shown() {
  import -window root "$work/movie.png" 2>/dev/null &&
    [ "$(convert "$work/movie.png" -format \
      "%[fx:p{$cx,$cy}.r>0.8&&p{$cx,$cy}.g<0.2&&p{$cx,$cy}.b<0.2]" info:)" = 1 ]
}
sleep 0.5
tries=0
until red_shown; do
  [ "$tries" -lt 50 ] || fail "the movie's picture did not show within 10 seconds"
  kill -0 "$pid" 2>/dev/null || fail "velm ended before the movie showed"
  sleep 0.2
  tries=$((tries + 1))
done
[ ! -e "$work/game/save/save00.sav" ] || fail "the persistent data was there before the end"
if [ "$mode" = close ]; then
  "$window_close" "$wid" || fail "cannot send the close message"
else
  kill -TERM "$pid" || fail "cannot send SIGTERM"
fi
# A generous guard only: a player that ignores the request fails here.
tries=0
while kill -0 "$pid" 2>/dev/null; do
  [ "$tries" -lt 100 ] || fail "velm did not end within 10 seconds of being asked"
  sleep 0.1
  tries=$((tries + 1))
done
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "velm ended with status $status, expected 0"
[ -s "$work/game/save/save00.sav" ] || fail "the shutdown steps did not write the persistent data"
echo "movie close test ($mode) passed; screenshot in $work"
