#!/bin/sh
# The demo's closing movie, made with the ffmpeg tool from the demo's own
# pictures and music (run by make_assets.sh after them).
#
# Usage: demo/assets/movie.sh OUT_DIR
#   reads  OUT_DIR/pictures/{bg_hill,bg_end,title_bg}.png, OUT_DIR/music/03.wav
#   writes OUT_DIR/vl_anim/ending.webm   (the game folder's vl_anim/)
#
# 640 x 480 at 30 pictures a second, 2 seconds: the hill and the end picture
# cross-fading into the title, over the night theme fading out. WebM with
# VP9 pictures and Opus sound, the format the README recommends.
set -eu
OUT=$1
PIC="$OUT/pictures"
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
