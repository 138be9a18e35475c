#!/bin/sh
# Draws the pictures of the save and load screen and of the confirmation
# panel that asks its questions, in the demo's style (deep blue panels with
# a pale blue outline, IPA Gothic labels).
#
# Usage: demo/assets/save_screen.sh PICTURE_DIR GOTHIC_FONT
#
# layout (demo/config.toml, [save_screen] and [panel]): slots 300 x 70 at
# (12, 50), steps 308 across and 72 down; page buttons 36 x 28 at (12, 420)
# every 40 pixels; preview 96 x 72 at (530, 404); commands (x1, y1, x2, y2):
# previous 250,12,280,40; next 286,12,316,40; move 330,12,390,40;
# copy 396,12,456,40; delete 462,12,522,40; close 560,12,630,40.
# Panel 320 x 140, its buttons 96 x 28.
set -eu
PIC=$1
GOTHIC=$2

# screen TITLE OUT_BASE OUT_LIT: the base picture and its lit twin, drawn
# from one vector description each.
screen() {
  title=$1
  base=$2
  lit_name=$3
  for lit in 0 1; do
    if [ "$lit" = 0 ]; then bg='#304070e0'; fg='#d0d8ff'; out=$base; else bg='#c0a030f0'; fg='#202020'; out=$lit_name; fi
    mvg="$PIC/$out.mvg"
    {
      echo "font '$GOTHIC' font-size 14"
      echo "fill '#101838d8' stroke '#a8b8ff' stroke-width 2 roundrectangle 524,398 631,481 8,8"
      # Command buttons: x1 x2 label.
      for b in "250 280 ◀" "286 316 ▶" "330 390 移動" "396 456 コピー" "462 522 削除" "560 630 戻る"; do
        # shellcheck disable=SC2086
        set -- $b
        w=$(printf '%s' "$3" | wc -m)
        echo "fill '$bg' stroke '#a8b8ff' stroke-width 1 roundrectangle $1,12 $(($2 - 1)),39 6,6"
        echo "stroke none fill '$fg' text $((($1 + $2) / 2 - w * 7)),31 '$3'"
      done
      k=0
      while [ "$k" -lt 10 ]; do
        x=$((12 + 40 * k))
        n=$((k + 1))
        # Pages 9 and 10 hold the quick-save and auto-save rings.
        case $n in
          9) name='Ｑ'; w=14 ;;
          10) name='自動'; w=28 ;;
          *) name=$n; w=$((${#n} * 8)) ;;
        esac
        echo "fill '$bg' stroke '#a8b8ff' stroke-width 1 roundrectangle $x,420 $((x + 35)),447 6,6"
        echo "stroke none fill '$fg' text $((x + 18 - w / 2)),439 '$name'"
        k=$n
      done
      echo "font-size 12 stroke none fill '#a8b8ff' text 12,468 'Ｑ＝クイックセーブ　自動＝オートセーブ（ロードのみ）'"
      echo "font-size 14"
      # Faint outlines where the ten slots lie.
      p=0
      while [ "$p" -lt 10 ]; do
        x=$((12 + 308 * (p % 2)))
        y=$((50 + 72 * (p / 2)))
        echo "fill '#10183860' stroke '#a8b8ff50' stroke-width 1 roundrectangle $((x + 1)),$((y + 1)) $((x + 298)),$((y + 68)) 10,10"
        # An empty slot says so; a saved card covers it.
        echo "stroke none fill '#a8b8ff80' text $((x + 136)),$((y + 41)) '空き'"
        p=$((p + 1))
      done
      echo "font-size 24 stroke none fill '#ffffff' text 16,36 '$title'"
    } >"$mvg"
    convert -size 640x480 gradient:'#0c1030-#1c2858' -draw "$(cat "$mvg")" "PNG32:$PIC/$out.png"
    rm -f "$mvg"
  done
}
screen "セーブ" sys_sv1 sys_sv2
screen "ロード" sys_ld1 sys_ld2

# Slot frames: an occupied slot, and the slot under the pointer.
convert -size 300x70 xc:none -fill '#b8c4ecf0' -stroke '#a8b8ff' -strokewidth 2 \
  -draw "roundrectangle 1,1 298,68 10,10" "PNG32:$PIC/sys_sv3.png"
convert -size 300x70 xc:none -fill '#f4e4a8f0' -stroke '#fff070' -strokewidth 3 \
  -draw "roundrectangle 1,1 298,68 10,10" "PNG32:$PIC/sys_sv4.png"

# The confirmation panel and its buttons (yes, no, OK; normal and lit).
convert -size 320x140 xc:none -fill '#101838f0' -stroke '#a8b8ff' -strokewidth 2 \
  -draw "roundrectangle 1,1 318,138 12,12" "PNG32:$PIC/sys_panel.png"
panel_button() { # NAME LABEL
  convert -size 96x28 xc:none -fill '#304070e0' -stroke '#a8b8ff' -strokewidth 1 \
    -draw "roundrectangle 0,0 95,27 6,6" -font "$GOTHIC" -pointsize 14 -stroke none \
    -fill '#d0d8ff' -gravity center -annotate +0+0 "$2" "PNG32:$PIC/${1}1.png"
  convert -size 96x28 xc:none -fill '#c0a030f0' -stroke '#fff070' -strokewidth 1 \
    -draw "roundrectangle 0,0 95,27 6,6" -font "$GOTHIC" -pointsize 14 -stroke none \
    -fill '#202020' -gravity center -annotate +0+0 "$2" "PNG32:$PIC/${1}2.png"
}
panel_button sys_panel_y はい
panel_button sys_panel_n いいえ
panel_button sys_panel_o OK
panel_button sys_panel_d " "
