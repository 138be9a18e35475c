#!/bin/sh
# The demo's two movies, made with the ffmpeg tool from the demo's own
# pictures and music (run by make_assets.sh after them).
#
# Usage: demo/assets/movie.sh OUT_DIR
#   reads  OUT_DIR/pictures/{bg_hill,bg_end,title_bg}.png, OUT_DIR/music/{01,03}.wav
#   writes OUT_DIR/vl_anim/ending.webm, OUT_DIR/vl_anim/opening.webm
#          (the game folder's vl_anim/)
#
# Ending: 640 x 480 at 30 pictures a second, 2 seconds: the hill and the end picture
# cross-fading into the title, over the night theme fading out. WebM with
# VP9 pictures and Opus sound, the format the README recommends.
set -eu
OUT=$1
PIC="$OUT/pictures"
GOTHIC=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
MINCHO=/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf
[ -f "$GOTHIC" ] || GOTHIC=$(fc-match -f '%{file}' 'IPAGothic')
[ -f "$MINCHO" ] || MINCHO=$(fc-match -f '%{file}' 'IPAMincho')
mkdir -p "$OUT/vl_anim"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -loop 1 -framerate 30 -t 1 -i "$PIC/bg_hill.png" \
  -loop 1 -framerate 30 -t 1 -i "$PIC/bg_end.png" \
  -loop 1 -framerate 30 -t 1 -i "$PIC/title_bg.png" \
  -i "$OUT/music/03.wav" \
  -filter_complex "[0]scale=640:480,setsar=1[p0];[1]scale=640:480,setsar=1[p1];[2]scale=640:480,setsar=1[p2];[p0][p1]xfade=transition=fade:duration=0.5:offset=0.5[a];[a][p2]xfade=transition=fade:duration=0.5:offset=1,format=yuv420p[v];[3]atrim=0:2,afade=t=out:st=1.5:d=0.5[s]" \
  -map "[v]" -map "[s]" -t 2 \
  -c:v libvpx-vp9 -deadline good -cpu-used 4 -b:v 600k -c:a libopus -b:a 64k \
  "$OUT/vl_anim/ending.webm"

# Opening, played once when the game starts: 2.5 seconds of a night sky
# fading in, three falling stars crossing it one after another and the
# game's title fading in over them, to the first bars of the title theme.
# The sky, the title and the star's streak are drawn here with ImageMagick.
MT="$OUT/movie-tmp"
mkdir -p "$MT"
convert -size 640x480 gradient:'#02040f'-'#2a1e58' \
  -fill white -draw "point 40,30" -draw "point 120,200" -draw "point 230,60" -draw "point 300,250" \
  -draw "point 600,220" -draw "point 430,300" -draw "point 80,330" -draw "point 560,380" \
  -draw "point 350,120" -draw "point 500,40" -draw "point 180,110" \
  -fill '#0f1a14' -draw "ellipse 320,560 520,170 0,360" "PNG24:$MT/sky.png"
convert -size 640x480 xc:none -gravity center \
  -font "$MINCHO" -pointsize 52 -fill white -stroke '#8890ff' -strokewidth 1 -annotate +0-10 'ほしふる丘の約束' \
  -font "$GOTHIC" -pointsize 18 -stroke none -fill '#c8c8ff' -annotate +0+44 'VELM デモゲーム' \
  "PNG32:$MT/title.png"
# A streak 150 pixels long, bright head at the lower left, tilted 28 degrees.
convert -size 8x140 gradient:'#ffffffff'-'#ffffff00' -rotate -90 -background none -gravity west \
  -extent 150x12 -fill '#fffbe0' -draw "circle 5,6 5,1" -background none -rotate -28 +repage \
  "PNG32:$MT/streak.png"
# Each star falls from the upper right to the lower left while it is enabled.
star() { # START END X0 Y0
  echo "overlay=x='$3-(t-$1)*540':y='(t-$1)*290+$4':enable='between(t,$1,$2)'"
}
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -loop 1 -framerate 30 -t 2.5 -i "$MT/sky.png" \
  -loop 1 -framerate 30 -t 2.5 -i "$MT/title.png" \
  -loop 1 -framerate 30 -t 2.5 -i "$MT/streak.png" \
  -i "$OUT/music/01.wav" \
  -filter_complex "[0]format=rgba,fade=t=in:st=0:d=0.4[bg];[1]format=rgba,fade=t=in:st=0.6:d=0.8:alpha=1[ti];[2]split=3[s1][s2][s3];[bg][s1]$(star 0.1 1.3 600 -60)[a];[a][s2]$(star 0.7 1.8 420 -70)[b];[b][s3]$(star 1.3 2.5 660 10)[c];[c][ti]overlay=0:0,format=yuv420p[v];[3]atrim=0:2.5,afade=t=in:st=0:d=0.3,afade=t=out:st=2:d=0.5[s]" \
  -map "[v]" -map "[s]" -t 2.5 \
  -c:v libvpx-vp9 -deadline good -cpu-used 4 -b:v 600k -c:a libopus -b:a 64k \
  "$OUT/vl_anim/opening.webm"
rm -rf "$MT"
