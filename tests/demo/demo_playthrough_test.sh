#!/bin/sh
# Builds the demo game with the real tools (demo/build-game.sh: velm-pack,
# velmc, the asset generator) and plays it headless from "_start" to its end
# by clicks: the title's first option, "think about it" twice (so the
# preselection takes over), the candy shop, then the shrine (petting the cat)
# and home on the town map, and the third wish (ending 1). The input is the
# staged script route-main.txt. Then checks the state dumps
# and screenshots taken on the way.
#
# Usage: demo_playthrough_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
mkdir -p "$WORK/shots"
build_demo

# The input: the staged script of the main route (route-main.txt), which
# waits for each choice and map before it clicks, and closes the player once
# it is back at the title.
STEP=10
FRAMES=5000
cp "$SRC/tests/demo/route-main.txt" "$WORK/input.txt"

# A state dump and a screenshot every STEP frames; the checks below choose
# the frames by what the dumps say.
set -- --headless --game "$WORK/game" --frames "$FRAMES" --input "$WORK/input.txt" \
  --audio-out "$WORK/audio.wav"
f=33
while [ "$f" -lt "$FRAMES" ]; do
  set -- "$@" --screenshot "$f:$WORK/shots/$f.png" --dump-state "$f:$WORK/shots/$f.json"
  f=$((f + STEP))
done
"$VELM" "$@" --debug 2>"$WORK/reports.txt" || fail "the player failed (status $?)"
if grep -q "input script waiting" "$WORK/reports.txt"; then
  fail "the route stopped: $(grep "input script waiting" "$WORK/reports.txt")"
fi

# The dumps in frame order.
dumps=$(ls "$WORK/shots" | sed -n 's/\.json$//p' | sort -n)
# first_frame TEXT...: the first dumped frame whose dump holds every TEXT
# (one grep over all the dumps for each TEXT).
first_frame() {
  found=$(cd "$WORK/shots" && ls -- *.json)
  for text in "$@"; do
    found=$(cd "$WORK/shots" && echo "$found" | xargs -r grep -lF -- "$text" || true)
    [ -n "$found" ] || return 1
  done
  echo "$found" | sed 's/\.json$//' | sort -n | head -n 1
}
# pixel FRAME X Y: the colour at X, Y of that frame's screenshot as "r,g,b".
pixel() {
  convert "$WORK/shots/$1.png" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}
# colours FRAME X Y W H: the number of distinct colours in a rectangle.
colours() {
  convert "$WORK/shots/$1.png" -crop "$4x$5+$2+$3" +repage -unique-colors -format '%w' info:
}

last=$(echo "$dumps" | tail -n 1)
final="$WORK/shots/$last.json"

# --- The end: back at the title, its menu shown, ending 1 reached. --------
[ "$(field current_script "$final")" = STITLE ] || fail "the play did not come back to the title (frame $last: $(field current_script "$final"))"
[ "$(field scene_state "$final")" = 2 ] || fail "the title menu is not shown at the end"
[ "$(field dialog_open "$final")" = 0 ] || fail "a confirmation is open at the end"
grep -q '"V": \[0\(,0\)\{19\},4,' "$final" || fail "V20 (affection) is not 4 after the chosen path"
V=$(sed -n 's/^ *"V": \[\(.*\)\],*$/\1/p' "$final")
v() { echo "$V" | cut -d, -f$(($1 + 1)); }
[ "$(v 22)" = 2 ] || fail "V22: 'think about it' was not picked twice"
[ "$(v 25)" = 1 ] || fail "V25: the preselection was not set"
[ "$(v 30)" = 1 ] || fail "V30: ending 1 was not reached"
# The F dump lists the flags that are set.
grep -q '"F": \[11,12,13\]' "$final" || fail "F11-F13: shop, shrine and cat not all visited"

# --- The opening movie, before the title: moving pictures of many colours.
o=$(first_frame '"current_script": "_START"') || fail "no frame shows the opening movie"
o2=$((o + 40))
grep -q '"current_script": "_START"' "$WORK/shots/$o2.json" || fail "the opening movie ended within 40 frames"
[ "$(colours "$o2" 0 0 640 480)" -gt 100 ] || fail "opening frame $o2 is nearly plain"
[ "$(compare -metric AE "$WORK/shots/$o.png" "$WORK/shots/$o2.png" null: 2>&1)" != 0 ] ||
  fail "the opening movie did not move between frames $o and $o2"

# --- Title: text of the plates on the title picture. ----------------------
t=$(first_frame '"current_script": "STITLE"' '"scene_state": 2') ||
  fail "no frame shows the title menu"
[ "$(colours "$t" 130 80 380 30)" -gt 8 ] || fail "title frame $t: the first plate holds no text"

# --- A scene with sprites and text: Akari alone in the classroom. ---------
s=$(first_frame '"sprite_names": ["AKARI_SMILE"' '"current_script": "STORY1"' '"speaker_name": "あかり"') ||
  fail "no frame shows Akari speaking"
# Her body picture is 180 wide and centred on S70 = 320, standing on the
# bottom edge (top at y 80): at (270, 300) her light blouse hides the dark
# green blackboard of the classroom.
light() { echo "$1" | awk -F, '{ exit !($1 > 190 && $2 > 190 && $3 > 190) }'; }
light "$(pixel "$s" 270 300)" || fail "frame $s: no sprite at (270, 300): $(pixel "$s" 270 300)"
light "$(pixel "$s" 180 300)" && fail "frame $s: the blackboard at (180, 300) is covered"
[ "$(colours "$s" 40 354 560 90)" -gt 12 ] || fail "frame $s: the message window holds no text"
[ "$(colours "$s" 26 296 140 40)" -gt 6 ] || fail "frame $s: no name on the name plate"

# --- A choice: the two plates of the classroom question. ------------------
c=$(first_frame '"current_script": "STORY1"' '"scene_state": 2' '"effect_wait": 0') ||
  fail "no frame shows the classroom choice"
[ "$(colours "$c" 130 110 380 30)" -gt 8 ] || fail "choice frame $c: the first plate holds no text"
[ "$(colours "$c" 130 170 380 30)" -gt 8 ] || fail "choice frame $c: the second plate holds no text"

# --- The wish: three plates, each with its text (an option too long for
# its plate would be left blank).
w=$(first_frame '"current_script": "STORY2"' '"scene_state": 2' '"effect_wait": 0') ||
  fail "no frame shows the wish"
for y in 80 140 200; do
  [ "$(colours "$w" 130 "$y" 380 30)" -gt 8 ] || fail "wish frame $w: the plate at y $y holds no text"
done

# --- The town map with a lit area. ----------------------------------------
m=$(first_frame '"scene_state": 3') || fail "no frame shows the town map"
# Some area is lit: the highlight picture's yellow #ffe070 somewhere.
lit=no
for d in $(cd "$WORK/shots" && grep -lF '"scene_state": 3' -- *.json | sed 's/\.json$//' | sort -n); do
  for xy in "140 100" "500 100" "320 400"; do
    set -- $xy
    [ "$(pixel "$d" "$1" "$2")" = "255,224,112" ] && lit=yes && break
  done
  [ "$lit" = no ] || break
done
[ "$lit" = yes ] || fail "the town map never shows a lit area"

# --- The hill with five sprites. ------------------------------------------
h=$(first_frame '"sprite_names": ["AKARI_SMILE","MIO","KURO","SOTA_SMILE","SENSEI"]') ||
  fail "no frame shows the five on the hill"
[ "$(colours "$h" 0 60 640 260)" -gt 40 ] || fail "frame $h: the hill scene is nearly plain"

# --- Sound: the captured audio is not silent. ------------------------------
[ -s "$WORK/audio.wav" ] || fail "no audio written"
peak=$(sox "$WORK/audio.wav" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p')
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "the audio is silent (peak $peak)"

echo "demo playthrough: title $t, scene $s, choice $c, wish $w, map $m, hill $h, end $last"
