#!/bin/sh
# velm-pack new writes a starter game that builds with its own build script
# (the checker finding nothing to say) and whose services all work, played
# headless: the title's choice, a quick save with S, the backlog, a save
# through the save screen, a change on the configuration screen; then, after
# a restart on the same save folder, a load through the load screen from the
# title, with the changed setting still in force, after a look at the
# gallery. Sizes the engine could not
# keep are refused before anything is drawn, and every command answers
# --help.
# Usage: velm_pack_new_test.sh VELM_PACK VELMC VELM
set -eu
PACK=$1
VELMC=$2
VELM=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "velm_pack_new: $*" >&2
  exit 1
}
field() { sed -n "s/^[{ ]*\"$1\": *\"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p" "$2" | head -n 1; }
var() { sed -n "s/^ *\"$1\": \[\(.*\)\],*$/\1/p" "$3" | cut -d, -f$(($2 + 1)) | tr -d ' '; }

# Sizes: refused at once, nothing written.
for size in 4096x4096 16384x16384; do
  if "$PACK" new "$WORK/big" --size "$size" 2>"$WORK/big.txt"; then fail "$size accepted"; fi
  grep -q "too large for the engine" "$WORK/big.txt" || fail "$size: $(cat "$WORK/big.txt")"
  [ ! -e "$WORK/big" ] || fail "$size wrote files"
done
for cmd in "" new config music save picture pictures files archive; do
  "$PACK" $cmd --help >"$WORK/help.txt" 2>&1 || fail "velm-pack $cmd --help: status $?"
  [ -s "$WORK/help.txt" ] || fail "velm-pack $cmd --help printed nothing"
done

"$PACK" new "$WORK/mygame" >"$WORK/new.txt" || fail "new failed"
for f in game.toml build.sh scripts/_start.S scripts/stitle.S scripts/scene1.S scripts/_VIEW.S \
  pictures/sys_tw.png pictures/sys_sv1.png pictures/sys_cfg1.png pictures/sys_bl_bar.png \
  pictures/gal_base.png pictures/hero.png; do
  [ -s "$WORK/mygame/$f" ] || fail "no $f"
done
# A second game into the same folder is refused and changes nothing.
before=$(ls -lR "$WORK/mygame" | md5sum)
if "$PACK" new "$WORK/mygame" 2>"$WORK/again.txt"; then fail "new wrote over a game"; fi
grep -q "exists and is not empty" "$WORK/again.txt" || fail "no reason given: $(cat "$WORK/again.txt")"
[ "$(ls -lR "$WORK/mygame" | md5sum)" = "$before" ] || fail "the refused new changed the folder"

# Build (and check).
VELMC="$VELMC" VELM_PACK="$PACK" sh "$WORK/mygame/build.sh" >"$WORK/build.txt" 2>&1 ||
  fail "build.sh failed: $(cat "$WORK/build.txt")"
grep -q "checked 7 scripts: 0 errors, 0 warnings" "$WORK/build.txt" ||
  fail "the checker had something to say: $(cat "$WORK/build.txt")"
# A mistake in the story is reported against the author's own file.
cp "$WORK/mygame/scripts/scene1.S" "$WORK/scene1.S"
printf '@SHAKE 1,10\n' >>"$WORK/mygame/scripts/scene1.S"
if VELMC="$VELMC" VELM_PACK="$PACK" sh "$WORK/mygame/build.sh" >"$WORK/bad.txt" 2>&1; then
  fail "build.sh passed a mistake"
fi
grep -q "^$WORK/mygame/scripts/scene1.S:[0-9]*:1: error: '@SHAKE' takes 3 parameters" "$WORK/bad.txt" ||
  fail "the mistake was not named in the author's file: $(cat "$WORK/bad.txt")"
cp "$WORK/scene1.S" "$WORK/mygame/scripts/scene1.S"
VELMC="$VELMC" VELM_PACK="$PACK" sh "$WORK/mygame/build.sh" >"$WORK/build.txt" 2>&1 ||
  fail "build.sh failed again: $(cat "$WORK/build.txt")"

# play NAME INPUT: a headless run on the common save folder, its state at
# the last frame in NAME.json.
play() {
  "$VELM" --headless --game "$WORK/mygame/game" --save-dir "$WORK/save" --frames 2400 \
    --input "$2" --dump-state 2399:"$WORK/$1.json" 2>"$WORK/$1.err" ||
    fail "the player failed: $(cat "$WORK/$1.err")"
  if grep -q "input script waiting" "$WORK/$1.err"; then
    fail "run $1 stopped: $(cat "$WORK/$1.err")"
  fi
  if grep -q "script report" "$WORK/$1.err"; then fail "reports: $(cat "$WORK/$1.err")"; fi
}

# The title's five plates (40 high, 20 apart) are centred above the window:
# Start at y 32, Load at 92, Gallery at 152 (its exit button at (590, 28)). Slot 1 of the save screen is centred at
# (162, 85); the panel's yes button at (256, 272); the text-speed slider
# begins at x 180, y 60 of the configuration screen, its close button at
# (70, 434).
cat >"$WORK/first.txt" <<'INPUT'
wait scene_state=2 effect_wait=0 script=STITLE
+4 move 320 32
+10 click left 320 32
wait script=SCENE1 S1=1 scene_state=1 wait_kind=1 effect_wait=0
+10 key S
wait dialog_open=6
wait dialog_open=0
+10 click left 320 240
wait wait_kind=0
wait wait_kind=1 effect_wait=0
+10 key BACK
wait overlay_mode=2
+30 click right 400 20
wait overlay_mode=0
+10 menu セーブ
wait overlay_mode=5 effect_wait=0
+5 move 162 85
+10 click left 162 85
+40 click right 300 300
wait overlay_mode=0
+10 menu 設定
wait overlay_mode=4 effect_wait=0
+5 move 186 72
+10 click left 186 72
+20 move 70 434
+25 click left 70 434
wait overlay_mode=0
INPUT
play first "$WORK/first.txt"
[ -s "$WORK/save/save81.sav" ] || fail "the quick save wrote no save81.sav: $(ls "$WORK/save")"
[ -s "$WORK/save/save01.sav" ] || fail "the save screen wrote no save01.sav: $(ls "$WORK/save")"
g58=$(var G 58 "$WORK/first.json")
[ -n "$g58" ] && [ "$g58" -lt 50 ] || fail "the text speed slider did not move (G58 $g58)"

cat >"$WORK/second.txt" <<'INPUT'
wait scene_state=2 effect_wait=0 script=STITLE
+4 move 320 152
+10 click left 320 152
wait scene_state=5 effect_wait=0
+10 move 590 28
+20 click left 590 28
wait scene_state=2 effect_wait=0 script=STITLE
+4 move 320 92
+10 click left 320 92
wait overlay_mode=5 effect_wait=0
+5 move 162 85
+10 click left 162 85
wait dialog_open=7
+5 move 256 272
+10 click left 256 272
wait script=SCENE1 overlay_mode=0 dialog_open=0 effect_wait=0
INPUT
play second "$WORK/second.txt"
[ "$(field current_script "$WORK/second.json")" = SCENE1 ] || fail "the load did not go back to the story"
[ "$(var S 1 "$WORK/second.json")" = 1 ] || fail "play mode is not 1 after the load"
[ "$(var G 58 "$WORK/second.json")" = "$g58" ] || fail "the text speed did not persist"
echo "velm_pack_new: a new game built, saved, loaded, kept its log and its settings"
