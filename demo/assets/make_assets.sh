#!/bin/sh
# Draws and records every asset of the demo game from nothing but this file:
# pictures with ImageMagick and the IPA fonts, voices with espeak-ng,
# effects and music with sox, Ogg files with oggenc.
#
# Usage: demo/assets/make_assets.sh OUT_DIR
#   OUT_DIR/pictures/*.png   -> velm-pack pictures ... vl_gra.vlm
#   OUT_DIR/vl_cv/*.ogg      voices (the game folder's vl_cv/)
#   OUT_DIR/vl_se/*.ogg      effects and ambient loops (vl_se/)
#   OUT_DIR/music/NN.wav     music tracks -> velm-pack music ... vl_bgm.vlm
#
# Picture size of the demo: 640 x 480. Layout numbers that the configuration
# (demo/config.toml) must agree with are marked "layout:".
set -eu
OUT=$1
PIC="$OUT/pictures"
CV="$OUT/vl_cv"
SE="$OUT/vl_se"
MUS="$OUT/music"
TMP="$OUT/tmp"
mkdir -p "$PIC" "$CV" "$SE" "$MUS" "$TMP"

GOTHIC=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
MINCHO=/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf
[ -f "$GOTHIC" ] || GOTHIC=$(fc-match -f '%{file}' 'IPAGothic')
[ -f "$MINCHO" ] || MINCHO=$(fc-match -f '%{file}' 'IPAMincho')

W=640
H=480

# ---------------------------------------------------------------------------
# Backgrounds (640 x 480, opaque)

# Classroom at sunset: warm wall, three windows with an orange sky, a
# blackboard, floor (nothing on the floor: the message window covers it).
convert -size ${W}x330 gradient:'#f3e2c4'-'#d9b98f' \
  -size ${W}x150 gradient:'#9a6b43'-'#6e4a2c' -append \
  -fill '#ffb46a' -stroke '#7a5534' -strokewidth 6 \
  -draw "rectangle 40,50 200,230" -draw "rectangle 240,50 400,230" -draw "rectangle 440,50 600,230" \
  -stroke '#7a5534' -strokewidth 3 \
  -draw "line 120,50 120,230" -draw "line 320,50 320,230" -draw "line 520,50 520,230" \
  -fill '#ffd9a0' -stroke none -draw "circle 300,190 300,160" \
  -fill '#3f5c3a' -stroke '#2b3f28' -strokewidth 4 -draw "rectangle 150,250 490,320" \
  "PNG24:$PIC/bg_room.png"

# Street in the evening: sky gradient, houses, a road.
convert -size ${W}x300 gradient:'#ff9a5a'-'#6a4a8c' -flip \
  -size ${W}x180 gradient:'#5a5a66'-'#35353d' -append \
  -fill '#2e2a3a' -stroke none \
  -draw "rectangle 0,170 120,300" -draw "polygon 0,170 60,120 120,170" \
  -draw "rectangle 140,200 260,300" -draw "polygon 140,200 200,150 260,200" \
  -draw "rectangle 420,180 560,300" -draw "polygon 420,180 490,130 560,180" \
  -draw "rectangle 580,210 640,300" \
  -fill '#ffd77a' -draw "rectangle 30,210 60,240" -draw "rectangle 180,230 210,260" -draw "rectangle 470,210 500,240" \
  -fill '#c9c9d0' -draw "rectangle 300,370 340,380" -draw "rectangle 300,420 340,430" \
  "PNG24:$PIC/bg_street.png"

# Candy shop front and the shrine (visited from the town map).
convert -size ${W}x${H} gradient:'#ffe9c9'-'#e0a86a' \
  -fill '#8a4b2a' -draw "rectangle 80,100 560,400" \
  -fill '#d94f3a' -draw "polygon 60,110 320,40 580,110" \
  -fill '#fff3d6' -draw "rectangle 120,160 520,360" \
  -fill '#e84a6a' -draw "circle 180,250 180,220" -fill '#4ab0e8' -draw "circle 260,260 260,232" \
  -fill '#f2c94c' -draw "circle 340,250 340,222" -fill '#7bd389' -draw "circle 420,262 420,236" \
  -font "$GOTHIC" -pointsize 40 -fill '#fff3d6' -annotate +250+95 'だがし' \
  "PNG24:$PIC/bg_shop.png"
convert -size ${W}x${H} gradient:'#b7d3e8'-'#4d7a5a' \
  -fill '#6d6d6d' -draw "rectangle 0,380 640,480" \
  -fill '#c8342c' -draw "rectangle 170,120 200,380" -draw "rectangle 440,120 470,380" \
  -draw "rectangle 130,110 510,135" -draw "polygon 110,95 530,95 510,115 130,115" \
  -draw "rectangle 160,160 480,178" \
  -fill '#2f4f2f' -draw "ellipse 60,300 80,140 0,360" -draw "ellipse 590,290 70,150 0,360" \
  "PNG24:$PIC/bg_shrine.png"

# The player's house at dusk: a door with a lit lamp.
convert -size ${W}x${H} gradient:'#8a5a9a'-'#ff9a6a' \
  -fill '#d8c8b0' -draw "rectangle 60,140 580,480" \
  -fill '#6a3a2a' -draw "polygon 30,150 320,40 610,150" \
  -fill '#7a5a3a' -stroke '#4a3020' -strokewidth 4 -draw "rectangle 250,250 390,480" \
  -fill '#e8c060' -stroke none -draw "circle 370,370 370,362" \
  -fill '#ffe7a0' -draw "rectangle 100,220 200,300" -draw "rectangle 440,220 540,300" \
  -fill '#fff2b0' -draw "circle 320,225 320,212" \
  "PNG24:$PIC/bg_home.png"

# Night hill: the base of the composite background "#HILL_NIGHT".
convert -size ${W}x${H} gradient:'#0b1030'-'#2a3a6a' \
  -fill '#0f1a14' -draw "ellipse 320,560 520,200 0,360" \
  -fill white -draw "point 50,40" -draw "point 130,90" -draw "point 210,30" -draw "point 330,70" \
  -draw "point 400,20" -draw "point 470,110" -draw "point 560,60" -draw "point 610,130" \
  -draw "point 90,150" -draw "point 270,140" -draw "point 380,160" -draw "point 520,170" \
  "PNG24:$PIC/bg_hill.png"
# Parts of "#HILL_NIGHT": the moon and a tree, with transparent edges.
convert -size 90x90 xc:none -fill '#fff6c8' -draw "circle 45,45 45,8" \
  -fill '#e9dca4' -draw "circle 30,35 30,27" -draw "circle 58,58 58,52" "PNG32:$PIC/bg_moon.png"
convert -size 160x260 xc:none -fill '#1d1410' -draw "rectangle 70,120 90,260" \
  -fill '#0c2016' -draw "circle 80,80 80,10" -draw "circle 40,120 40,80" -draw "circle 120,120 120,80" \
  "PNG32:$PIC/bg_tree.png"

# Title picture: starry gradient and the title in Mincho.
convert -size ${W}x${H} gradient:'#060a24'-'#3a2a6a' \
  -fill '#fff6c8' -draw "circle 582,62 582,36" \
  -fill white -draw "point 40,30" -draw "point 120,200" -draw "point 230,60" -draw "point 300,250" \
  -draw "point 600,220" -draw "point 430,300" -draw "point 80,330" -draw "point 560,380" \
  -fill '#0f1a14' -draw "ellipse 320,560 520,170 0,360" \
  -font "$MINCHO" -pointsize 44 -fill '#ffffff' -stroke '#8890ff' -strokewidth 1 \
  -annotate +70+400 'ほしふる丘の約束' \
  -font "$GOTHIC" -pointsize 16 -stroke none -fill '#c8c8ff' -annotate +72+432 'VELM デモゲーム' \
  "PNG24:$PIC/title_bg.png"

# Ending card.
convert -size ${W}x${H} gradient:'#1a1440'-'#ff9e7a' \
  -font "$MINCHO" -pointsize 40 -fill white -annotate +250+200 'おしまい' \
  "PNG24:$PIC/bg_end.png"

# ---------------------------------------------------------------------------
# Characters: a body picture (no face) per character, and shared face parts.
# layout: bodies are 180 x 400 with the head centred at (90, 95); the parts
# are placed by "_sprset": eyes at (50, 84), mouth at (70, 120), blush (40, 108).

SKIN='#f8dcc0'
body() { # NAME HAIR CLOTH LONGHAIR(0/1) ACCENT
  if [ "$4" = 1 ]; then back="rectangle 30,80 150,230"; else back="point 0,0"; fi
  convert -size 180x400 xc:none \
    -fill "$2" -stroke none -draw "$back" \
    -fill "$3" -stroke '#3a2a2a' -strokewidth 3 -draw 'roundrectangle 25,170 155,420 40,40' \
    -fill "$5" -draw 'polygon 70,172 90,215 110,172' \
    -fill "$SKIN" -draw 'rectangle 78,140 102,175' \
    -draw 'circle 90,95 90,42' \
    -fill "$2" -stroke none -draw 'ellipse 90,72 60,36 180,360' -draw 'rectangle 32,60 148,78' \
    "PNG32:$PIC/$1.png"
}
body akari_body '#6b3a2a' '#e8eef8' 1 '#d9465a'
body sota_body '#222222' '#3b5a8c' 0 '#f2c94c'
body mio_body '#c4733a' '#f4a6c0' 1 '#ffffff'
body sensei_body '#4a4a58' '#5c6b4a' 0 '#d8d8d8'

# The cat Kuro: a complete small picture, and its closed-eye part.
convert -size 140x150 xc:none -fill '#1b1b22' \
  -draw "ellipse 70,110 55,38 0,360" -draw "circle 70,60 70,25" \
  -draw "polygon 40,45 48,12 62,38" -draw "polygon 100,45 92,12 78,38" \
  -draw "rectangle 118,70 126,120" \
  -fill '#f2d24c' -draw "ellipse 58,58 6,8 0,360" -draw "ellipse 82,58 6,8 0,360" \
  -fill black -draw "ellipse 58,58 2,6 0,360" -draw "ellipse 82,58 2,6 0,360" \
  "PNG32:$PIC/kuro_body.png"
convert -size 40x16 xc:none -fill '#1b1b22' -draw "rectangle 0,0 40,16" \
  -stroke '#f2d24c' -strokewidth 2 -draw "line 2,8 14,8" -draw "line 26,8 38,8" \
  "PNG32:$PIC/kuro_sleep.png"

# Eyes (80 x 24) and mouths (40 x 20).
convert -size 80x24 xc:none -fill '#2a1a1a' -draw "ellipse 20,12 5,8 0,360" -draw "ellipse 60,12 5,8 0,360" \
  -fill white -draw "point 21,9" -draw "point 61,9" "PNG32:$PIC/eyes_normal.png"
convert -size 80x24 xc:none -fill none -stroke '#2a1a1a' -strokewidth 3 \
  -draw "arc 12,8 28,22 180,360" -draw "arc 52,8 68,22 180,360" "PNG32:$PIC/eyes_smile.png"
convert -size 80x24 xc:none -fill '#2a1a1a' -draw "ellipse 20,15 5,6 0,360" -draw "ellipse 60,15 5,6 0,360" \
  -stroke '#2a1a1a' -strokewidth 2 -draw "line 10,4 28,8" -draw "line 70,4 52,8" "PNG32:$PIC/eyes_sad.png"
convert -size 80x24 xc:none -fill white -stroke '#2a1a1a' -strokewidth 2 \
  -draw "circle 20,12 20,3" -draw "circle 60,12 60,3" -fill '#2a1a1a' \
  -draw "circle 20,12 20,9" -draw "circle 60,12 60,9" "PNG32:$PIC/eyes_surprise.png"
convert -size 40x20 xc:none -stroke '#8a3a3a' -strokewidth 3 -draw "line 12,8 28,8" "PNG32:$PIC/mouth_normal.png"
convert -size 40x20 xc:none -fill none -stroke '#8a3a3a' -strokewidth 3 -draw "arc 8,-6 32,14 20,160" "PNG32:$PIC/mouth_smile.png"
convert -size 40x20 xc:none -fill '#a83a4a' -stroke '#6a2a2a' -strokewidth 2 -draw "ellipse 20,10 8,7 0,360" "PNG32:$PIC/mouth_open.png"
convert -size 40x20 xc:none -fill none -stroke '#8a3a3a' -strokewidth 3 -draw "arc 10,8 30,24 200,340" "PNG32:$PIC/mouth_sad.png"
convert -size 100x16 xc:none -fill '#ff8a9a80' -draw "ellipse 14,8 12,5 0,360" -draw "ellipse 86,8 12,5 0,360" \
  "PNG32:$PIC/blush.png"

# Faces shown at the message window (120 x 120): a head without eyes and
# mouth; "_sprset" adds the parts. layout: eyes at (20, 50), mouth at (40, 84).
face() { # NAME HAIR
  convert -size 120x120 xc:none \
    -fill "$SKIN" -stroke '#3a2a2a' -strokewidth 3 -draw "circle 60,66 60,14" \
    -fill "$2" -stroke none -draw "ellipse 60,42 58,32 180,360" -draw "rectangle 4,34 116,50" \
    "PNG32:$PIC/$1.png"
}
face face_akari '#6b3a2a'
face face_mio '#c4733a'

# ---------------------------------------------------------------------------
# Overlay and objects

convert -size ${W}x${H} gradient:'#ff9a3a60'-'#ff9a3a00' "PNG32:$PIC/ovr_sunset.png"
convert -size 32x32 xc:none -fill '#fff8b0' -draw "polygon 16,0 20,12 32,16 20,20 16,32 12,20 0,16 12,12" \
  "PNG32:$PIC/obj_star.png"
convert -size 24x24 radial-gradient:'#e8ff7aff'-'#e8ff7a00' "PNG32:$PIC/obj_firefly.png"

# ---------------------------------------------------------------------------
# Masks (8-bit grey, 640 x 480) for the mask transitions.

convert -size ${H}x${W} gradient:black-white -rotate 90 -colorspace Gray -depth 8 "PNG8:$PIC/mask_wipe.png"
convert -size ${W}x${H} radial-gradient:black-white -colorspace Gray -depth 8 "PNG8:$PIC/mask_circle.png"

# ---------------------------------------------------------------------------
# Town map for the click map: base and the same map with every area lit.
# layout: areas (x1,y1,x2,y2) candy shop 40,60,250,220; shrine 390,50,600,220;
# home 215,270,425,440 ("_MAP").

town() { # OUT FILL TEXT
  convert -size ${W}x${H} xc:'#cfe3b0' \
    -fill '#b8b8b8' -draw "rectangle 0,235 640,260" -draw "rectangle 305,0 335,480" \
    -fill "$2" -stroke '#4a3a2a' -strokewidth 4 \
    -draw "roundrectangle 40,60 250,220 16,16" -draw "roundrectangle 390,50 600,220 16,16" \
    -draw "roundrectangle 215,270 425,440 16,16" \
    -font "$GOTHIC" -pointsize 28 -stroke none -fill "$3" \
    -annotate +75+150 '駄菓子屋' -annotate +455+145 '神社' -annotate +295+365 'いえ' \
    -font "$GOTHIC" -pointsize 18 -fill '#4a3a2a' -annotate +20+470 'どこへ寄っていこう？' \
    "PNG24:$PIC/$1.png"
}
town map_town '#f4efe0' '#4a3a2a'
town map_town_lit '#ffe070' '#c03020'

# ---------------------------------------------------------------------------
# System pictures: window, name plate, buttons, click wait, choice plates.
# layout: window 620 x 140; name plate 150 x 40; buttons 52 x 18;
# click-wait strip of 4 cells of 16 x 16; choice plates 400 x 40; win_parts 48 x 48.

convert -size 620x140 xc:none -fill '#101838d8' -stroke '#a8b8ff' -strokewidth 2 \
  -draw "roundrectangle 1,1 618,138 12,12" "PNG32:$PIC/sys_tw.png"
convert -size 620x140 xc:none -fill '#382010d8' -stroke '#ffc890' -strokewidth 2 \
  -draw "roundrectangle 1,1 618,138 12,12" "PNG32:$PIC/sys_tw2.png"
convert -size 150x40 xc:none -fill '#2a3a80f0' -stroke '#d0d8ff' -strokewidth 2 \
  -draw "roundrectangle 1,1 148,38 10,10" "PNG32:$PIC/sys_np.png"
convert -size 48x48 xc:none -fill '#203060e0' -stroke '#c0c8ff' -strokewidth 2 \
  -draw "roundrectangle 1,1 46,46 8,8" "PNG32:$PIC/win_parts.png"

button() { # N LABEL
  for s in A B C; do
    case $s in A) bg='#304070e0'; fg='#d0d8ff' ;; B) bg='#5870c0f0'; fg='#ffffff' ;; C) bg='#c0a030f0'; fg='#202020' ;; esac
    convert -size 52x18 xc:none -fill "$bg" -stroke '#a8b8ff' -strokewidth 1 \
      -draw "roundrectangle 0,0 51,17 6,6" -font "$GOTHIC" -pointsize 12 -stroke none -fill "$fg" \
      -gravity center -annotate +0+0 "$2" "PNG32:$PIC/SYS_QB$1$s.png"
  done
}
button 01 SKIP
button 02 HIDE
button 03 LOG
button 04 AUTO
button 05 QSAVE
button 06 QLOAD

# Click-wait strip: a star that grows and shrinks over four cells.
for i in 0 1 2 3; do
  case $i in 0) r=3 ;; 1) r=5 ;; 2) r=7 ;; 3) r=5 ;; esac
  convert -size 16x16 xc:none -fill '#fff070' -draw "circle 8,8 8,$((8 - r))" "PNG32:$TMP/cw$i.png"
done
convert "$TMP/cw0.png" "$TMP/cw1.png" "$TMP/cw2.png" "$TMP/cw3.png" +append "PNG32:$PIC/sys_clickw.png"

convert -size 400x40 xc:none -fill '#182450e0' -stroke '#a8b8ff' -strokewidth 2 \
  -draw "roundrectangle 1,1 398,38 14,14" "PNG32:$PIC/sys_sel.png"
convert -size 400x40 xc:none -fill '#4a60b0f0' -stroke '#fff070' -strokewidth 3 \
  -draw "roundrectangle 1,1 398,38 14,14" "PNG32:$PIC/sys_sel2.png"
sh "$(dirname "$0")/backlog.sh" "$PIC" "$GOTHIC"

sh "$(dirname "$0")/save_screen.sh" "$PIC" "$GOTHIC"

# ---------------------------------------------------------------------------
# Voices: espeak-ng reads kana (it does not read kanji), so each voice has
# its reading here. Name, voice variant, reading.

voice() { # NAME VARIANT READING
  espeak-ng -v "ja+$2" -s 150 -w "$TMP/$1.wav" "$3"
  oggenc -Q -q 2 -o "$CV/$1.ogg" "$TMP/$1.wav"
}
voice ak01 f2 'はるとくん、まだ のこってたの？'
voice ak02 f2 'こんやね、ながれぼしが みえるんだって。'
voice ak03 f2 'やった！ やくそくだよ。'
voice ak04 f2 'ねえ、みて！ ながれた！'
voice ak05 f2 'ずっと、いっしょに いようね。'
voice so01 m3 'おーい！ たいへん たいへん！'
voice so02 m3 'おれも いくからな！'
voice mi01 f4 'おねえちゃん、まって！'
voice mi02 f4 'わたしも おねがいごと するの。'
voice se01 m1 'こら、ろうかは はしらない。'
voice se02 m1 'はちじに、ほしみがおかに しゅうごう。'
voice ku01 f5 'にゃあ。'

# ---------------------------------------------------------------------------
# Effects and ambient loops (sox), encoded to Ogg Vorbis.

effect() { # NAME sox-arguments...
  name=$1
  shift
  sox -n -r 44100 -c 1 -b 16 "$TMP/$name.wav" "$@"
  oggenc -Q -q 3 -o "$SE/$name.ogg" "$TMP/$name.wav"
}
effect chime synth 0.25 sine 1047 synth 0.25 sine 1319 : synth 0.6 sine 1568 fade 0 0.6 0.5 vol 0.5
effect door synth 0.35 brownnoise fade 0.01 0.35 0.3 lowpass 600 vol 0.9
effect step synth 0.08 pinknoise fade 0 0.08 0.07 lowpass 1200 repeat 3 vol 0.7
effect meteor synth 1.2 sine 2400:300 fade 0.05 1.2 0.8 vol 0.4
effect thud synth 0.4 sine 80:40 fade 0 0.4 0.35 vol 0.9
effect meow synth 0.5 sine 700:900 synth 0.5 sine amod 6 fade 0.02 0.5 0.2 vol 0.4
# Crickets: a high tone chopped by a low square, over faint wind; loops.
effect amb_night synth 4 sine 4200 synth 4 square amod 12 vol 0.15 : synth 4 brownnoise lowpass 400 vol 0.2
effect amb_evening synth 4 brownnoise lowpass 300 tremolo 0.5 60 vol 0.5

# ---------------------------------------------------------------------------
# Music: three short looping tracks made of plucked notes and a soft pad.

track() { # NUMBER TEMPO-SECONDS NOTES...
  n=$1
  d=$2
  shift 2
  i=0
  parts=""
  for note in "$@"; do
    sox -n -r 44100 -c 2 -b 16 "$TMP/n$n-$i.wav" synth "$d" pluck "$note" fade 0 "$d" 0.05 vol 0.5
    parts="$parts $TMP/n$n-$i.wav"
    i=$((i + 1))
  done
  # shellcheck disable=SC2086
  sox $parts "$TMP/mel$n.wav"
  len=$(soxi -D "$TMP/mel$n.wav")
  sox -n -r 44100 -c 2 -b 16 "$TMP/pad$n.wav" synth "$len" sine "$1" sine "$3" vol 0.08 fade 0.5 "$len" 0.5
  sox -m "$TMP/mel$n.wav" "$TMP/pad$n.wav" "$MUS/$n.wav" norm -3
}
# 01 title: slow and wide.
track 01 0.5 C4 G4 E5 G4 A3 E4 C5 E4 F3 C4 A4 C4 G3 D4 B4 D4
# 02 day: a light walk.
track 02 0.25 E4 G4 A4 G4 E4 D4 C4 D4 E4 G4 A4 C5 A4 G4 E4 D4 C4 E4 G4 E4 D4 C4 D4 E4 C4 C4 D4 E4 G4 E4 C4 C4
# 03 night: minor and quiet.
track 03 0.4 A3 E4 A4 C5 B4 A4 E4 C4 F3 C4 F4 A4 G4 E4 C4 E4

sh "$(dirname "$0")/config_screen.sh" "$OUT"
sh "$(dirname "$0")/gallery.sh" "$PIC" "$GOTHIC"

rm -rf "$TMP"
sh "$(dirname "$0")/movie.sh" "$OUT"
