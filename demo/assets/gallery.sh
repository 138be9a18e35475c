#!/bin/sh
# Draws the gallery's pictures for the demo: for each page a base picture
# (every entry shown) and the same page lit (highlighted frames and
# buttons), the lock plate and the digit strip of the percentage. The
# thumbnails are made from the backgrounds that make_assets.sh drew first.
#
# Usage: gallery.sh PICTURE_DIR GOTHIC_FONT
# layout: every position here must agree with demo/scripts/_VIEW.S.
set -eu
PIC=$1
GOTHIC=$2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

W=640
H=480
BACK="gradient:#101838-#2a2150"
LINE='#a8b8ff'
LIT='#fff070'

# thumb NAME SOURCE...: a 160 x 120 thumbnail of the sources laid over each
# other (a composite background is its base with its parts).
thumb() {
  out=$1
  shift
  convert "$@" -flatten -resize 160x120! "PNG24:$T/$out.png"
}
thumb room "$PIC/bg_room.png"
thumb street "$PIC/bg_street.png"
thumb shop "$PIC/bg_shop.png"
thumb shrine "$PIC/bg_shrine.png"
thumb home "$PIC/bg_home.png"
thumb hill "$PIC/bg_hill.png" -page +500+40 "$PIC/bg_moon.png" -page +30+170 "$PIC/bg_tree.png"
thumb end "$PIC/bg_end.png"
thumb title "$PIC/title_bg.png"

# The top bar shared by the three views: tabs ギャラリー (260), 回想 (355),
# 音楽室 (450) and とじる (550), all 32 high at y 12. $1 = the view's own
# tab (drawn filled), $2 = the stroke colour of the buttons.
bar() {
  own=$1
  col=$2
  for tab in 260:ギャラリー:1 355:回想:2 450:音楽室:3 550:とじる:0; do
    x=${tab%%:*}
    rest=${tab#*:}
    label=${rest%%:*}
    n=${rest#*:}
    if [ "$n" = "$own" ]; then fill='#4a60b0f0'; else fill='#182450e0'; fi
    w=90
    [ "$n" = 0 ] && w=80
    printf " -fill '%s' -stroke '%s' -strokewidth 2 -draw 'roundrectangle %d,12 %d,44 8,8'" \
      "$fill" "$col" "$x" $((x + w - 1))
    printf ' -stroke none -fill white -pointsize 16 -annotate +%d+34 "%s"' $((x + 6)) "$label"
  done
}

# layout: gallery entries at (40|240|440, 70|230), 160 x 120; PREV (30,390),
# P0 (250,390), P1 (330,390), NEXT (510,390): buttons 40 high.
frames() { # COLOUR: a frame around each of the six places
  for p in 40,70 240,70 440,70 40,230 240,230 440,230; do
    x=${p%,*}
    y=${p#*,}
    printf " -fill none -stroke '%s' -strokewidth 3 -draw 'rectangle %d,%d %d,%d'" "$1" $((x - 2)) $((y - 2)) $((x + 161)) $((y + 121))
  done
}
buttons() { # COLOUR
  for b in 30:100:前へ 250:60:１ 330:60:２ 510:100:次へ; do
    x=${b%%:*}
    rest=${b#*:}
    w=${rest%%:*}
    label=${rest#*:}
    printf " -fill '#182450e0' -stroke '%s' -strokewidth 2 -draw 'roundrectangle %d,390 %d,430 10,10'" "$1" "$x" $((x + w - 1))
    printf ' -stroke none -fill white -annotate +%d+417 "%s"' $((x + w / 2 - 18)) "$label"
  done
}
gallery_page() { # NAME SET LIT THUMBS...
  name=$1
  set=$2
  lit=$3
  shift 3
  if [ "$lit" = 1 ]; then col=$LIT; else col=$LINE; fi
  draw="-fill white -stroke none -annotate +20+35 達成率 -annotate +162+35 ％"
  i=0
  for t in "$@"; do
    case $i in 0) at=+40+70 ;; 1) at=+240+70 ;; 2) at=+440+70 ;; 3) at=+40+230 ;; 4) at=+240+230 ;; 5) at=+440+230 ;; esac
    draw="$draw $T/$t.png -geometry $at -composite"
    i=$((i + 1))
  done
  eval "convert -size ${W}x${H} $BACK -font '$GOTHIC' -pointsize 18 $(bar 1 "$col") $draw $(frames "$col") $(buttons "$col") -fill '#c8c8ff' -stroke none -pointsize 14 -annotate +560+470 'ページ $((set + 1))/2' PNG24:'$PIC/$name.png'"
}
gallery_page gal_p0 0 0 room street shop shrine home hill
gallery_page gal_p0l 0 1 room street shop shrine home hill
gallery_page gal_p1 1 0 end title
gallery_page gal_p1l 1 1 end title

# Lock plate: covers a thumbnail of something not seen yet.
convert -size 160x120 xc:'#0c1028f0' -font "$GOTHIC" -pointsize 40 -fill '#5a6490' \
  -gravity center -annotate +0+0 '？' "PNG32:$PIC/gal_lock.png"

# Digits 0-9 stacked, each 16 x 24, for the percentage (at 110, 17).
convert -background none -fill white -font "$GOTHIC" -pointsize 22 -size 16x24 -gravity center \
  label:0 label:1 label:2 label:3 label:4 label:5 label:6 label:7 label:8 label:9 -append \
  "PNG32:$PIC/gal_digits.png"

# Recollection: the three endings at (40|240|440, 90), captions at (40, 300).
scene_page() { # NAME LIT
  if [ "$2" = 1 ]; then col=$LIT; else col=$LINE; fi
  draw=""
  for p in 40 240 440; do
    draw="$draw $T/end.png -geometry +$p+90 -composite"
    draw="$draw -fill none -stroke '$col' -strokewidth 3 -draw 'rectangle $((p - 2)),88 $((p + 161)),211'"
  done
  eval "convert -size ${W}x${H} $BACK -font '$GOTHIC' -pointsize 18 $(bar 2 "$col") $draw \
    -fill white -stroke none -annotate +40+80 '思い出の場面' \
    -fill none -stroke '$LINE' -strokewidth 1 -draw 'line 40,290 600,290' PNG24:'$PIC/$1.png'"
}
scene_page gal_scene 0
scene_page gal_scenel 1

# Music room: three tracks (220, 100|160|220, 200 x 44), 再生 (170, 330)
# and 停止 (330, 330), 140 x 40.
music_page() { # NAME LIT
  if [ "$2" = 1 ]; then col=$LIT; fill='#4a60b0f0'; else col=$LINE; fill='#182450e0'; fi
  draw=""
  for t in 100:タイトル 160:昼の町 220:星の夜; do
    y=${t%%:*}
    label=${t#*:}
    draw="$draw -fill '$fill' -stroke '$col' -strokewidth 2 -draw 'roundrectangle 220,$y 419,$((y + 43)) 12,12'"
    draw="$draw -stroke none -fill white -annotate +260+$((y + 29)) '♪ $label'"
  done
  for b in 170:もう一度 330:停止; do
    x=${b%%:*}
    label=${b#*:}
    draw="$draw -fill '$fill' -stroke '$col' -strokewidth 2 -draw 'roundrectangle $x,330 $((x + 139)),369 10,10'"
    draw="$draw -stroke none -fill white -annotate +$((x + 30))+357 '$label'"
  done
  eval "convert -size ${W}x${H} $BACK -font '$GOTHIC' -pointsize 18 $(bar 3 "$col") $draw \
    -fill white -stroke none -annotate +40+80 '音楽室' PNG24:'$PIC/$1.png'"
}
music_page gal_music 0
music_page gal_musicl 1
