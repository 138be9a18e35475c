#!/bin/sh
# velm-pack's warnings while packing: pictures larger than the game's
# picture size, sprite parts and plates without a transparent pixel, and
# subfolders it skips; "files" never packs the archive it writes into itself.
# The pictures come from a starter game of "velm-pack new".
# Usage: pack_checks_test.sh VELM_PACK VELMC WORK
set -u
PACK=$1
VELMC=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK/pics/sub" "$WORK/game" "$WORK/scripts"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$PACK" new "$WORK/small" >/dev/null || fail "new failed"
"$PACK" new "$WORK/large" --size 1280x720 >/dev/null || fail "new (large) failed"
cp "$WORK/small/pictures/hero.png" "$WORK/pics/hero_face.png"   # has alpha: no warning
cp "$WORK/small/pictures/room.png" "$WORK/pics/hero_body.png"   # opaque sprite part
cp "$WORK/small/pictures/room.png" "$WORK/pics/sys_np.png"      # opaque name plate
cp "$WORK/small/pictures/room.png" "$WORK/pics/room.png"        # opaque background: fine
cp "$WORK/large/pictures/title.png" "$WORK/pics/big.png"        # 1280x720 in a 640x480 game
cp "$WORK/small/pictures/hero.png" "$WORK/pics/sub/lost.png"
"$PACK" config build "$WORK/small/game.toml" "$WORK/game/_CONFIG.VLM" || fail "config build"
printf '#RULE_SPR\n#HERO\nhero_body\nhero_face,10,10\n' >"$WORK/scripts/_sprset.S"
"$VELMC" build --all "$WORK/scripts" "$WORK/game/vl_scr.vlm" >/dev/null 2>&1 || fail "velmc build"

"$PACK" pictures "$WORK/pics" "$WORK/game/vl_gra.vlm" >/dev/null 2>"$WORK/err.txt" ||
  fail "pictures failed: $(cat "$WORK/err.txt")"
cat >"$WORK/want.txt" <<WANT
velm-pack: warning: $WORK/pics/sub: subfolder skipped (pictures are taken from $WORK/pics itself)
velm-pack: warning: $WORK/pics/big.png is 1280x720, larger than the game's picture size 640x480 ($WORK/game/_CONFIG.VLM)
velm-pack: warning: $WORK/pics/hero_body.png has no transparent pixel, but it is drawn over the scene as part of a sprite or face (_sprset): save it with an alpha channel, or it shows as a box
velm-pack: warning: $WORK/pics/sys_np.png has no transparent pixel, but it is drawn over the scene as a plate or button: save it with an alpha channel, or it shows as a box
WANT
diff "$WORK/want.txt" "$WORK/err.txt" >"$WORK/diff.txt" || fail "warnings differ: $(cat "$WORK/diff.txt")"

# files: the archive written into the packed folder is left out, run after run.
mkdir -p "$WORK/se"
printf 'boom' >"$WORK/se/BOOM.ogg"
"$PACK" files "$WORK/se" "$WORK/se/vl_se.vlm" >/dev/null 2>&1 || fail "files failed"
"$PACK" files "$WORK/se" "$WORK/se/vl_se.vlm" >/dev/null 2>"$WORK/err.txt" || fail "files again failed"
grep -q "vl_se.vlm is the archive being written; not packed" "$WORK/err.txt" ||
  fail "no note: $(cat "$WORK/err.txt")"
"$PACK" archive list "$WORK/se/vl_se.vlm" >"$WORK/list.txt" || fail "list failed"
grep -qi "vl_se.vlm" "$WORK/list.txt" && fail "the archive holds itself: $(cat "$WORK/list.txt")"
grep -q "BOOM.ogg" "$WORK/list.txt" || fail "the effect is missing: $(cat "$WORK/list.txt")"
echo "pack checks: ok"
