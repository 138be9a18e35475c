#!/bin/sh
# Runs the player headless on a minimal fixture game and checks its outputs:
# the state dump, the screenshot, and the missing-configuration error.
set -eu
VELM=$1
FIXTURE=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK/game" "$WORK/empty"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A small game: title "テスト", 800x600, a script that counts frames of
# story and waits for a click.
cat > "$WORK/start.S" <<'SRC'
!V1=V1+1
@SLEEP 48
!V2=7
Hello
!V3=1
@STOP
SRC
"$FIXTURE" "$WORK/game" --size 1 --title "テスト" _start="$WORK/start.S" || fail "fixture build failed"
[ "$(stat -c %s "$WORK/game/_CONFIG.VLM")" = 2048 ] || fail "config is not 2048 bytes"

cat > "$WORK/input.txt" <<'IN'
2 move 100 50
3 click left
IN
(cd "$WORK" && "$VELM" --headless --game game --frames 10 --input input.txt \
  --screenshot 4:shot.png --dump-state 5:state.json --dump-state 9:later.json) || fail "headless run failed"
[ -s "$WORK/shot.png" ] || fail "no screenshot"
head -c 8 "$WORK/shot.png" | od -An -c | grep -q 'P   N   G' || fail "screenshot is not a PNG"
grep -q '"screen_width": 800' "$WORK/state.json" || fail "screen_width missing"
grep -q '"screen_height": 600' "$WORK/state.json" || fail "screen_height missing"
grep -q "\"frame_count\": 6" "$WORK/state.json" || fail "frame_count after frame 5 is not 6"
grep -q '"game_title": "テスト"' "$WORK/state.json" || fail "title not converted to UTF-8"
grep -q '"current_script": "_START"' "$WORK/state.json" || fail "_start is not running"
grep -q '"V": \[0,1,7,0' "$WORK/state.json" || fail "variables V1, V2 not as the script set them"
# By frame 9 the text line has been shown and the story waits at the end of
# its page, before the line after it.
grep -q '"wait_kind": 1' "$WORK/later.json" || fail "the story is not waiting at the page end"
grep -q '"line_already_read": 0' "$WORK/later.json" || fail "the text line was not reached"
grep -q '"V": \[0,1,7,0' "$WORK/later.json" || fail "the story went past its page end"
for key in scene_state overlay_mode dialog_open wait_kind effect_wait wait_ms skip_mode \
    auto_mode quit_requested window_scale current_script resume_pc line_index call_depth \
    block_depth current_text names '"V"' '"F"' '"E"' '"G"' '"S"'; do
  grep -q "$key" "$WORK/state.json" || fail "state dump lacks $key"
done

# A malformed input script is refused before anything runs.
echo "0 fly away" > "$WORK/bad.txt"
if "$VELM" --headless --game "$WORK/game" --input "$WORK/bad.txt" 2>"$WORK/bad.err"; then
  fail "malformed input accepted"
fi
grep -q "line 1" "$WORK/bad.err" || fail "input error does not name the line"

# No configuration file: one clear line, status 1.
set +e
"$VELM" --headless --game "$WORK/empty" 2>"$WORK/err.txt"
rc=$?
set -e
[ "$rc" = 1 ] || fail "missing config gave status $rc"
grep -q "_CONFIG.VLM" "$WORK/err.txt" || fail "error does not name the file"
grep -q "$WORK/empty" "$WORK/err.txt" || fail "error does not name the folder"
[ "$(wc -l < "$WORK/err.txt")" = 1 ] || fail "error is not one line"
echo "headless player: ok"
