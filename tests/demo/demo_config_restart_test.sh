#!/bin/sh
# Settings changed with the mouse on the demo's configuration screen (text
# speed, window opacity, music, voice and effects volumes, bold and larger
# text through the font chooser) are still in force when the player starts
# again on the same save folder: in the persistent file, in the state, and in
# what the page shows and sounds like, next to a run with the defaults. The
# face chosen in the font chooser is kept in the registry file (here
# $WORK/registry.ini, empty before the first run) and is the message font
# again after the restart.
#
# Three headless runs on the game built with the test's own "_start" (one
# story page, then the title): "plain" on a fresh save folder, "change" on
# another one, and "again" on a copy of the folder "change" left.
#
# Usage: demo_config_restart_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
IN="$SRC/tests/demo/config-restart"
build_demo "$IN"
PACK="$BUILD/apps/velm-pack/velm-pack"

# play NAME SAVE_DIR INPUT: a run with a state dump and a screenshot every 5
# frames in $WORK/NAME and its sound in $WORK/NAME.wav.
play() {
  out="$WORK/$1"
  mkdir -p "$out" "$2"
  set -- "$1" --headless --game "$WORK/game" --save-dir "$2" --frames 1500 --input "$3" \
    --audio-out "$WORK/$1.wav"
  f=0
  while [ "$f" -lt 1500 ]; do
    set -- "$@" --dump-state "$f:$out/$f.json" --screenshot "$f:$out/$f.png"
    f=$((f + 5))
  done
  name=$1
  shift
  "$VELM" "$@" 2>"$WORK/$name.err" || fail "the run $name failed (status $?)"
  if grep -q "input script waiting" "$WORK/$name.err"; then
    fail "the run $name stopped: $(grep "input script waiting" "$WORK/$name.err")"
  fi
}
# dumps NAME: the dumped frames of a run, in order.
dumps() { ls "$WORK/$1" | sed -n 's/\.json$//p' | sort -n; }
# first NAME TEST...: the first dumped frame of a run where every
# "FIELD=VALUE" holds.
first() {
  run=$1
  shift
  for d in $(dumps "$run"); do
    ok=1
    for t in "$@"; do
      [ "$(field "${t%%=*}" "$WORK/$run/$d.json")" = "${t#*=}" ] || { ok=0; break; }
    done
    [ "$ok" = 1 ] && { echo "$d"; return 0; }
  done
  return 1
}
last() { dumps "$1" | tail -n 1; }
g() { var G "$1" "$2" | tr -d ' '; } # g N DUMP: G element N
# count PNG W H X Y FX: the pixels of the rectangle for which FX holds.
count() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -fx "$6" -format '%[fx:round(mean*w*h)]' info:
}

# 1. The defaults, and where the font chooser opens on this system.
play plain "$WORK/save-plain" "$IN/look.txt"
ch=$(first plain font_chooser_open=1) || fail "the font chooser never opened"
cx=$(field font_chooser_left "$WORK/plain/$ch.json")
cy=$(field font_chooser_top "$WORK/plain/$ch.json")
# The face to choose: the first gothic one not in use, else any not in use.
fonts=$(sed -n 's/^ *"font_chooser_fonts": \[\(.*\)\],*$/\1/p' "$WORK/plain/$ch.json")
face0=$(field font_name "$WORK/plain/$ch.json")
fk=$(echo "$fonts" | awk -F '","' -v cur="$face0" '{
  gsub(/^"|"$/, "")
  for (i = 1; i <= NF; ++i) if ($i != cur && $i ~ /ゴシック/) { print i - 1; exit }
  for (i = 1; i <= NF; ++i) if ($i != cur) { print i - 1; exit }
  print -1 }')
[ "$fk" -ge 0 ] || fail "the font chooser offers no face besides $face0 ($fonts)"
face=$(echo "$fonts" | awk -F '","' -v k="$fk" '{ gsub(/^"|"$/, ""); print $(k + 1) }')
sed "s/FACE_DX/$((fk / 16 * 200 + 20))/g; s/FACE_DY/$((fk % 16 * 20 + 37))/g" "$IN/change.txt" |
  awk -v cx="$cx" -v cy="$cy" '{
  for (i = 1; i < NF; ++i) if ($i == "chooser") { $i = cx + $(i + 1); $(i + 1) = cy + $(i + 2); NF -= 1 }
  print }' >"$WORK/change.txt"

# 2. The settings changed, left with もどる, the player quit.
play change "$WORK/save-change" "$WORK/change.txt"
p0="$WORK/plain/0.json"
cend="$WORK/change/$(last change).json"
# G52 bold, G53 size step, G58 text speed, G67 window opacity, G91..G93 the
# music, voice and effects volumes.
SETTINGS="52 53 58 67 91 92 93"
for n in $SETTINGS; do
  [ "$(g "$n" "$cend")" != "$(g "$n" "$p0")" ] || fail "G$n was not changed on the screen (still $(g "$n" "$p0"))"
done

[ "$(field font_name "$cend")" = "$face" ] ||
  fail "the face in use is $(field font_name "$cend"), chosen $face"

# 3. The persistent file holds them, the registry file the face.
grep -qx "FONT = $face" "$WORK/registry.ini" ||
  fail "the registry file does not hold FONT = $face: $(cat "$WORK/registry.ini" 2>&1)"
"$PACK" save dump "$WORK/save-change/save00.sav" --json >"$WORK/save00.json" ||
  fail "velm-pack cannot read the persistent file"
grep -q '"verdict": "good"' "$WORK/save00.json" || fail "the persistent file's checksum is bad"
saved=$(sed -n 's/.*"g": \[\(.*\)\].*/\1/p' "$WORK/save00.json" | tr -d ' ')
for n in $SETTINGS; do
  [ "$(echo "$saved" | cut -d, -f$((n + 1)))" = "$(g "$n" "$cend")" ] ||
    fail "G$n is $(echo "$saved" | cut -d, -f$((n + 1))) in save00.sav, $(g "$n" "$cend") on the screen"
done

# 4. A new run on that folder starts with them, the larger text included.
cp -r "$WORK/save-change" "$WORK/save-again"
play again "$WORK/save-again" "$IN/look.txt"
a0="$WORK/again/0.json"
for n in $SETTINGS; do
  [ "$(g "$n" "$a0")" = "$(g "$n" "$cend")" ] || fail "G$n is $(g "$n" "$a0") after the restart, not $(g "$n" "$cend")"
done
[ "$(field font_size "$a0")" = "$(field font_size "$cend")" ] && [ "$(field font_size "$a0")" != "$(field font_size "$p0")" ] ||
  fail "the text size after the restart is $(field font_size "$a0"), chosen $(field font_size "$cend")"
[ "$(field font_name "$a0")" = "$face" ] ||
  fail "the face after the restart is $(field font_name "$a0"), chosen $face (before: $face0)"

# 5. ... and they show. The page waits for its click sooner (faster text).
tp=$(first plain wait_kind=1 current_script=_START) || fail "the plain run never finished its page"
ta=$(first again wait_kind=1 current_script=_START) || fail "the restarted run never finished its page"
[ "$ta" -lt "$tp" ] || fail "the page was typed no faster after the restart (frame $ta, defaults $tp)"
pp="$WORK/plain/$((tp + 5)).png"
ap="$WORK/again/$((ta + 5)).png"
# Above the message window nothing differs; in its empty bottom strip more
# of the room shows through; its text has more bright ink (bold, larger).
convert "$pp" -crop 640x290+0+0 +repage "$WORK/top-plain.png"
convert "$ap" -crop 640x290+0+0 +repage "$WORK/top-again.png"
n=$(compare -metric AE "$WORK/top-plain.png" "$WORK/top-again.png" null: 2>&1) || true
[ "$n" = 0 ] || fail "the page above the message window differs ($n pixels)"
lp=$(convert "$pp" -crop 200x10+20+454 +repage -format '%[fx:round(255*mean)]' info:)
la=$(convert "$ap" -crop 200x10+20+454 +repage -format '%[fx:round(255*mean)]' info:)
[ "$la" -gt $((lp + 10)) ] || fail "the message window is not more transparent (level $la, defaults $lp)"
ip=$(count "$pp" 560 70 36 350 'intensity>0.85')
ia=$(count "$ap" 560 70 36 350 'intensity>0.85')
[ "$ia" -gt $((ip * 14 / 10)) ] || fail "the text is not bolder and larger ($ia bright pixels, defaults $ip)"

# The chooser marks the bold switch and the size 大 in red, not 普.
# marked LIT N: N red pixels are what a label lit (1) or not (0) shows.
marked() { if [ "$1" = 1 ]; then [ "$2" -gt 0 ]; else [ "$2" = 0 ]; fi; }
cp="$WORK/plain/$(first plain font_chooser_open=1).png"
ca="$WORK/again/$(first again font_chooser_open=1).png"
for row in "太字 4 0 1" "普 54 1 0" "大 84 0 1"; do
  set -- $row
  rp=$(count "$cp" 30 20 $((cx + $2)) $((cy + 4)) 'r>0.9&&g<0.1&&b<0.1')
  ra=$(count "$ca" 30 20 $((cx + $2)) $((cy + 4)) 'r>0.9&&g<0.1&&b<0.1')
  marked "$3" "$rp" || fail "the chooser's $1 is not drawn as the defaults say ($rp red pixels)"
  marked "$4" "$ra" ||
    fail "the chooser's $1 is not drawn as the kept settings say ($ra red pixels)"
done

# The title's music plays at the lowered volume.
rms() { sox "$1" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p'; }
mp=$(rms "$WORK/plain.wav")
ma=$(rms "$WORK/again.wav")
awk -v p="$mp" -v a="$ma" 'BEGIN { exit !(a > 0 && a < p / 2) }' ||
  fail "the music is not quieter after the restart (RMS $ma, defaults $mp)"
echo "demo config restart: face $face (defaults $face0), page typed by frame $ta (defaults $tp), window level $la (defaults $lp)," \
  "bright text pixels $ia (defaults $ip), music RMS $ma (defaults $mp)"
