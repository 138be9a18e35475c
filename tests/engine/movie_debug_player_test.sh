#!/bin/sh
# The player itself, headless, on a fixture game with a movie made by the
# ffmpeg tool: a screenshot during the movie shows its picture, the WAV holds
# its tone, the script goes on after it; with --debug-overlay the screenshot
# shows the debug window, and ERR_LOG.TXT is written when the run ends.
set -eu
VELM=$1
FIXTURE=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK/game"
fail() { echo "FAIL: $*" >&2; exit 1; }
pixel() {
  convert "$WORK/$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}
# near "R,G,B" R G B: each channel within 40.
near() {
  echo "$1" | awk -F, -v r="$2" -v g="$3" -v b="$4" \
    'function d(x, y) { return x > y ? x - y : y - x } { exit !(d($1, r) <= 40 && d($2, g) <= 40 && d($3, b) <= 40) }'
}

cat > "$WORK/start.S" <<'SRC'
@ANIM green.webm
!V1=1
@JMP nowhere
@SLEEP 5000
SRC
"$FIXTURE" "$WORK/game" --volumes 255 _start="$WORK/start.S" || fail "fixture build failed"
mkdir -p "$WORK/game/vl_anim"
# 160 x 120, green for 1 s, with a 1 kHz tone.
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=lime:s=160x120:r=30:d=1 \
  -f lavfi -i sine=frequency=1000:duration=1 -pix_fmt yuv420p -c:v libvpx-vp9 -deadline realtime \
  -cpu-used 8 -c:a libopus "$WORK/game/vl_anim/green.webm" || fail "ffmpeg could not make the movie"

(cd "$WORK" && "$VELM" --headless --game game --frames 100 --debug \
  --screenshot 30:movie.png --dump-state 30:movie.json --dump-state 99:after.json \
  --audio-out sound.wav 2>reports.txt) || fail "headless run failed"
# Frame 30 (0.48 s): the movie's green in the middle of the 640 x 480
# picture, black around it.
near "$(pixel movie.png 320 240)" 0 255 0 || fail "no movie picture at 320,240: $(pixel movie.png 320 240)"
near "$(pixel movie.png 230 240)" 0 0 0 || fail "not black beside the movie: $(pixel movie.png 230 240)"
grep -q '"V": \[0,0,' "$WORK/movie.json" || fail "the script ran on during the movie"
grep -q '"V": \[0,1,' "$WORK/after.json" || fail "the script did not go on after the movie"
# The tone: loud in the first second, silent after the movie.
sox "$WORK/sound.wav" -n trim 0.1 0.8 remix 1 stat 2>"$WORK/during.txt"
sox "$WORK/sound.wav" -n trim 1.3 0.2 remix 1 stat 2>"$WORK/after.txt"
awk '/RMS +amplitude/ { exit !($3 > 0.05) }' "$WORK/during.txt" || fail "no movie sound: $(cat "$WORK/during.txt")"
awk '/RMS +amplitude/ { exit !($3 == 0) }' "$WORK/after.txt" || fail "sound after the movie"
awk '/Rough +frequency/ { exit !($3 > 900 && $3 < 1100) }' "$WORK/during.txt" ||
  fail "the movie's tone is not 1 kHz: $(grep Rough "$WORK/during.txt")"
# The debug window: panel 0's highlight bar (blue) at the left of the picture
# after the movie, where the script waits at its SLEEP.
mv "$WORK/game/ERR_LOG.TXT" "$WORK/first-log.txt" || fail "no ERR_LOG.TXT after the first run"
(cd "$WORK" && "$VELM" --headless --game game --frames 100 --debug-overlay \
  --screenshot 99:overlay.png 2>/dev/null) || fail "headless run with the overlay failed"
found=no
for y in $(seq 8 16 232); do
  if near "$(pixel overlay.png 1 "$y")" 32 96 160; then found=yes; fi
done
[ "$found" = yes ] || fail "no highlighted line in the debug window"
# Level-1 reports at the end of the first run: the jump to a missing script
# (lines count from 0).
grep -q "_START.S:3: script 'NOWHERE' not found" "$WORK/first-log.txt" || fail "ERR_LOG.TXT lacks the report: $(cat "$WORK/first-log.txt")"
echo "movie and debug window in the headless player: ok"
