#!/bin/sh
# The demo's extras from the title: the picture gallery with its percentage,
# lock plates, zoom and pages, the recollection of ending 1 coming back to
# its view, and the music room, played headless by gallery-input.txt.
#
# Usage: demo_gallery_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
build_demo "$SRC/tests/demo/gallery-start"
PICS="$BUILD/demo-assets/pictures"

STEP=5
FRAMES=3000
set -- --headless --game "$WORK/game" --frames "$FRAMES" --input "$SRC/tests/demo/gallery-input.txt"
mkdir -p "$WORK/shots"
f=3
while [ "$f" -lt "$FRAMES" ]; do
  set -- "$@" --screenshot "$f:$WORK/shots/$f.png" --dump-state "$f:$WORK/shots/$f.json"
  f=$((f + STEP))
done
"$VELM" "$@" 2>"$WORK/reports.txt" || fail "the player failed (status $?)"
if grep -q "input script waiting" "$WORK/reports.txt"; then
  fail "the run stopped: $(grep "input script waiting" "$WORK/reports.txt")"
fi
dumps=$(ls "$WORK/shots" | sed -n 's/\.json$//p' | sort -n)
# first_frame [AFTER] TEST...: the first dumped frame after AFTER for which
# every "FIELD=VALUE" test holds (S1 and S808: those system variables).
first_frame() {
  after=$1
  shift
  for d in $dumps; do
    [ "$d" -gt "$after" ] || continue
    ok=1
    for t in "$@"; do
      name=${t%%=*}
      case $name in
        S*) value=$(var S "${name#S}" "$WORK/shots/$d.json") ;;
        *) value=$(field "$name" "$WORK/shots/$d.json") ;;
      esac
      [ "$value" = "${t#*=}" ] || { ok=0; break; }
    done
    [ "$ok" = 1 ] && { echo "$d"; return 0; }
  done
  return 1
}
# same FRAME X Y W H PICTURE PX PY: the rectangle of the screenshot equals
# the picture's rectangle at PX, PY (colour bytes within 2 of each other).
same() {
  n=$(convert "$WORK/shots/$1.png" -crop "$4x$5+$2+$3" +repage \
    \( "$PICS/$6.png" -crop "$4x$5+$7+$8" +repage \) -fuzz 1% -metric AE -compare \
    -format '%[distortion]' info: 2>/dev/null) || true
  [ "$n" = 0 ]
}

# The picture view: 3 of its 8 pictures seen (the two backgrounds of
# "_start" and the title) reads " 37"; the unseen shop is locked.
v=$(first_frame 0 gallery_view=1 scene_state=5 effect_wait=0 gallery_hover=0) ||
  fail "the picture view never opened"
digit() { # FRAME I D: the I-th percentage cell shows digit D of the strip
  n=$(convert "$WORK/shots/$1.png" -crop "16x24+$((110 + 16 * $2))+17" +repage \
    \( "$PICS/gal_p0.png" -crop 16x24+$((110 + 16 * $2))+17 +repage \
    \( "$PICS/gal_digits.png" -crop "16x24+0+$((24 * $3))" +repage \) -composite \) \
    -fuzz 2% -metric AE -compare -format '%[distortion]' info: 2>/dev/null) || true
  [ "$n" -lt 8 ]
}
digit "$v" 1 3 && digit "$v" 2 7 || fail "frame $v: the percentage does not read 37"
same "$v" 40 70 160 120 gal_p0 40 70 || fail "frame $v: the seen room is not shown plain"
same "$v" 440 70 160 120 gal_p0 440 70 && fail "frame $v: the unseen shop shows no lock plate"

# Zoomed, the room fills the picture.
z=$(first_frame "$v" gallery_view=1 gallery_hover=1) || fail "the pointer never lit the room"
zoom=""
for d in $dumps; do
  [ "$d" -gt "$z" ] && [ "$d" -lt $((z + 60)) ] || continue
  same "$d" 0 0 640 480 bg_room 0 0 && { zoom=$d; break; }
done
[ -n "$zoom" ] || fail "the room was not zoomed to the whole picture after frame $z"

# NEXT shows page 2, NEXT on the last page page 1 again.
p=$(first_frame "$zoom" gallery_view=1 gallery_set=1) || fail "NEXT did not show page 2"
first_frame "$p" gallery_view=1 gallery_set=0 >/dev/null || fail "NEXT on page 2 did not wrap"

# The recollection view: ending 2 is locked (its click starts nothing);
# ending 1 plays in recollection mode and comes back to the same view.
r=$(first_frame "$p" gallery_view=2 scene_state=5 effect_wait=0) || fail "the tab did not open the recollection view"
k=$(first_frame "$r" S1=2 current_script=KAISOU1) || fail "ending 1 was not replayed"
first_frame "$r" current_script=KAISOU2 >/dev/null && fail "the locked ending 2 was replayed"
first_frame "$k" gallery_view=2 scene_state=5 S1=0 current_script=STITLE >/dev/null ||
  fail "the recollection did not come back to its view"

# The music room plays the second track; とじる stops it and returns to the
# extras menu.
m=$(first_frame "$k" gallery_view=3 scene_state=5 S808=2) || fail "the music room did not play track 2"
first_frame "$m" scene_state=2 current_script=STITLE S808=1 >/dev/null ||
  fail "closing the music room did not bring back the title's music and menu"
echo "demo gallery: view $v, zoom $zoom, page $p, recollection $k, music room $m"
