#!/bin/sh
# The backlog on the demo, headless: at the first choice the backlog key
# opens the list, the wheel scrolls it back three rows, a click on a voice
# button replays that page's voice (heard in the captured sound: the run
# differs from the same run clicking beside the button only from that click
# on), a right click closes it; then the wheel opens the replay view, steps
# back to the page with Sota's voice, forward again, and a click past the
# newest page returns to the question being asked.
#
# Usage: demo_backlog_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
build_demo

# List layout of demo/config.toml: rows of 30 pixels from y 56, voice
# buttons at x 28. After three steps back the header row of Sota's last page
# is visible row 9.
voice_row=9
voice_y=$((56 + 30 * voice_row + 10))

route() { # CLICK_X CLICK_Y
  cat <<EOI
every 10 click left 600 40
wait scene_state=2 effect_wait=0 script=STITLE
+2 move 320 125
+13 click left 320 125
# The hero's name is asked: Return keeps ハルト.
wait dialog_open=1
+10 key RETURN
wait dialog_open=0
every 10 click left 600 40
wait scene_state=2 effect_wait=0 script=STORY1
+5 key BACK
+10 wheel 1
+12 wheel 1
+14 wheel 1
+22 move $1 $2
+30 click left $1 $2
+150 click right 400 20
+160 wheel 1
+175 wheel 1
+190 wheel -1
+200 click left 600 40
+215 close
EOI
}

run() { # NAME CLICK_X CLICK_Y
  mkdir -p "$WORK/$1"
  route "$2" "$3" >"$WORK/$1/input.txt"
  set -- "$1" --headless --game "$WORK/game" --frames 3000 --input "$WORK/$1/input.txt" \
    --audio-out "$WORK/$1/audio.wav"
  f=5
  while [ "$f" -lt 3000 ]; do
    set -- "$@" --dump-state "$f:$WORK/$1/$f.json"
    f=$((f + 5))
  done
  name=$1
  shift
  "$VELM" "$@" --debug 2>"$WORK/$name/reports.txt" || fail "the player failed (status $?)"
  if grep -q "input script waiting" "$WORK/$name/reports.txt"; then
    fail "the route stopped: $(grep "input script waiting" "$WORK/$name/reports.txt")"
  fi
}
run voice 40 "$voice_y"
run beside 400 20

dumps=$(ls "$WORK/voice" | sed -n 's/\.json$//p' | sort -n)
first_frame() { # GREP-PATTERN...
  for d in $dumps; do
    ok=1
    for p in "$@"; do grep -q "$p" "$WORK/voice/$d.json" || { ok=0; break; }; done
    if [ $ok = 1 ]; then echo "$d"; return 0; fi
  done
  return 1
}

# --- The list, scrolled back three rows, a voice button on row 9. ---------
l=$(first_frame '"overlay_mode": 2,' '"backlog_back": 4,') ||
  fail "the list never showed three rows back"
voices=$(sed -n 's/^ *"backlog_voices": \[\(.*\)\],*$/\1/p' "$WORK/voice/$l.json")
[ "$(echo "$voices" | cut -d, -f$((voice_row + 1)))" = '"SO02"' ] ||
  fail "frame $l: row $voice_row holds no voice SO02 (voices: $voices)"
first_list=$(first_frame '"overlay_mode": 2,') || fail "the list never opened"
[ "$(field backlog_back "$WORK/voice/$first_list.json")" = 1 ] ||
  fail "the list did not open on the newest rows"

# --- The voice: both runs sound alike until the click, then differ. ------
# Left channel only (the same in both channels): the difference of the two
# runs, in windows of 1/10 s.
sox "$WORK/voice/audio.wav" -c 1 "$WORK/a.wav" remix 1
sox "$WORK/beside/audio.wav" -c 1 "$WORK/b.wav" remix 1
sox -m -v 1 "$WORK/a.wav" -v -1 "$WORK/b.wav" "$WORK/diff.wav"
rms() { # START_SECONDS
  sox "$WORK/diff.wav" -n trim "$1" 0.1 stat 2>&1 | sed -n 's/^RMS *amplitude: *//p'
}
# The list opened at frame first_list (within 5 frames); the click came 25
# frames after the key. Before the list opened the runs are the same.
before=$(awk -v f="$first_list" 'BEGIN { printf "%.2f", (f - 10) * 0.016 - 0.1 }')
after=$(awk -v f="$first_list" 'BEGIN { printf "%.2f", (f + 35) * 0.016 }')
b=$(rms "$before")
a=$(rms "$after")
awk -v b="$b" 'BEGIN { exit !(b < 0.0005) }' || fail "the runs differ before the click (RMS $b)"
awk -v a="$a" 'BEGIN { exit !(a > 0.01) }' || fail "no voice after the click (RMS of the difference $a)"

# --- The replay: the newest page, Sota's page, and back to the question. --
r=$(first_frame '"overlay_mode": 3,') || fail "the wheel did not open the replay view"
[ "$(field shown_name "$WORK/voice/$r.json")" = "" ] ||
  fail "frame $r: the newest page (no speaker) shows a name"
s=$(first_frame '"overlay_mode": 3,' '"backlog_back": 2,') || fail "the replay never stepped back"
[ "$(field shown_name "$WORK/voice/$s.json")" = "ソウタ" ] ||
  fail "frame $s: the page one back is not Sota's"
last=$(echo "$dumps" | tail -n 1)
end="$WORK/voice/$last.json"
[ "$(field overlay_mode "$end")" = 0 ] || fail "the replay is still open at the end"
[ "$(field scene_state "$end")" = 2 ] || fail "the question's choice is not shown at the end"
[ "$(field shown_name "$end")" = "あかり" ] || fail "the question's speaker is not back on the plate"
echo "backlog: list at $l, replay at $r, one back at $s; RMS before $b, after $a"
