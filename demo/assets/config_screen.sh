#!/bin/sh
# The configuration screen's pictures, in the style of the message window:
#   sys_cfg1  the whole screen (640 x 480)
#   sys_cfg2  the same screen with every control lit
#   sys_cfg3  the slider knob (12 x 24)
# layout: every control below is a rectangle x1,y1 - x2,y2 (x2, y2 outside)
# that demo/config.toml's [config_controls] repeats; sliders are 130 wide
# with arrows 16 x 24 at -18 and +132 ([slider_arrows]).
#
# Usage: demo/assets/config_screen.sh OUT_DIR  (called by make_assets.sh)
set -eu
OUT=$1
PIC="$OUT/pictures"
mkdir -p "$PIC"
GOTHIC=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
[ -f "$GOTHIC" ] || GOTHIC=$(fc-match -f '%{file}' 'IPAGothic')

# screen OUT LIT: draws the screen with its controls plain (LIT 0) or lit (1).
screen() {
  # The sound switches read what they are: the plain picture shows them
  # off, the lit one (drawn over a switch that is on) shows them on.
  if [ "$2" = 1 ]; then
    cfill='#c0a030f0'; ctext='#202020'; bar='#fff070'; arrow='#fff070'; onoff='ON'
  else
    cfill='#304070e0'; ctext='#d0d8ff'; bar='#5870c0'; arrow='#8090d0'; onoff='OFF'
  fi
  set -- "$1"
  args=""
  # A button or choice: x1 y1 x2 y2 label. The label starts 6 pixels in,
  # or is centred when that would run it into the border (13 pixels a
  # character).
  ctl() {
    n=$(($(printf '%s' "$5" | iconv -f UTF-8 -t UTF-32LE | wc -c) / 4))
    dx=6
    [ $((n * 13 + 12)) -le $(($3 - $1)) ] || dx=$((($3 - $1 - n * 13) / 2))
    args="$args -fill '$cfill' -stroke '#a8b8ff' -strokewidth 1 -draw \"roundrectangle $1,$2 $(($3 - 1)),$(($4 - 1)) 6,6\""
    args="$args -stroke none -fill '$ctext' -draw \"text $(($1 + dx)),$(($2 + 17)) '$5'\""
  }
  # A slider: x1 y1 (130 x 24): the bar and its two arrows.
  sld() {
    args="$args -stroke none -fill '$bar' -draw \"roundrectangle $1,$(($2 + 10)) $(($1 + 129)),$(($2 + 13)) 2,2\""
    args="$args -fill '$arrow' -draw \"polygon $(($1 - 4)),$(($2 + 4)) $(($1 - 4)),$(($2 + 19)) $(($1 - 16)),$(($2 + 12))\""
    args="$args -draw \"polygon $(($1 + 134)),$(($2 + 4)) $(($1 + 134)),$(($2 + 19)) $(($1 + 146)),$(($2 + 12))\""
  }
  label() { # x y text
    args="$args -stroke none -fill '#d0d8ff' -draw \"text $1,$(($2 + 17)) '$3'\""
  }
  label 20 50 '画面'
  ctl 110 50 200 74 'ウィンドウ'
  ctl 205 50 295 74 '全画面'
  label 20 84 '文字の速さ'
  sld 128 84
  label 20 118 'オート速度'
  sld 128 118
  label 20 152 '窓の濃さ'
  sld 128 152
  label 20 186 '既読の文'
  ctl 110 186 200 210 '色を変える'
  ctl 205 186 295 210 '変えない'
  label 20 220 'スキップ'
  ctl 110 220 200 244 '既読のみ'
  ctl 205 220 295 244 'すべて'
  label 20 254 'ホイール'
  ctl 110 254 200 278 '画面で読む'
  ctl 205 254 295 278 '一覧'
  label 20 288 '右クリック'
  ctl 110 288 168 312 'メニュー'
  ctl 172 288 230 312 '窓消し'
  ctl 234 288 292 312 'スキップ'
  ctl 110 318 168 342 'オート'
  ctl 172 318 230 342 '設定'
  label 20 352 '文字'
  ctl 110 352 230 376 'フォント選択'
  label 330 50 '全体'
  sld 430 50
  label 330 84 '音楽'
  sld 430 84
  ctl 584 84 630 108 "$onoff"
  label 330 118 '声'
  sld 430 118
  ctl 584 118 630 142 "$onoff"
  label 330 152 '効果音'
  sld 430 152
  ctl 584 152 630 176 "$onoff"
  label 330 186 '環境音'
  sld 430 186
  ctl 584 186 630 210 "$onoff"
  label 330 220 '声の確認'
  ctl 430 220 510 244 'テスト'
  label 330 254 'キャラの声'
  ctl 430 254 490 278 'あかり'
  ctl 495 254 555 278 'ソウタ'
  ctl 560 254 620 278 'ミオ'
  ctl 20 420 120 448 'もどる'
  ctl 130 420 230 448 'キャンセル'
  ctl 240 420 340 448 '初期設定'
  ctl 420 420 520 448 'タイトルへ'
  ctl 530 420 630 448 'ゲーム終了'
  eval convert -size 640x480 xc:'#0c1430' -fill "'#101838'" -stroke "'#a8b8ff'" -strokewidth 2 \
    -draw "'roundrectangle 4,4 635,475 14,14'" -font "'$GOTHIC'" -pointsize 22 -stroke none \
    -fill "'#fff070'" -draw "\"text 20,34 '設定'\"" -pointsize 13 "$args" "'PNG24:$1'"
}
screen "$PIC/sys_cfg1.png" 0
screen "$PIC/sys_cfg2.png" 1
convert -size 12x24 xc:none -fill '#fff070' -stroke '#a8b8ff' -strokewidth 1 \
  -draw "roundrectangle 0,0 11,23 4,4" "PNG32:$PIC/sys_cfg3.png"
