#!/bin/sh
# Draws the backlog's system pictures in the demo's window style.
# Usage: demo/assets/backlog.sh PICTURE_DIR GOTHIC_FONT
# layout ([backlog] of demo/config.toml): the base covers the picture
# (640 x 480); rows of 30 pixels from (60, 56); voice buttons 26 x 26 at x 28;
# scroll bar 24 x 380 at (590, 56) with arrows 24 x 24 at its ends and a
# thumb 20 x 40 that runs from 28 to 312 below the bar's top.
set -eu
PIC=$1
GOTHIC=$2

convert -size 640x480 xc:none -fill '#08102ce8' -draw "rectangle 0,0 639,479" \
  -fill none -stroke '#a8b8ff' -strokewidth 2 -draw "roundrectangle 8,8 631,471 12,12" \
  -stroke '#a8b8ff80' -strokewidth 1 -draw "line 24,46 570,46" \
  -stroke none -fill '#d0d8ff' -font "$GOTHIC" -pointsize 18 -annotate +24+36 'バックログ' \
  -fill '#8090c0' -pointsize 12 -annotate +500+36 '右クリックで戻る' \
  "PNG32:$PIC/sys_bl_base.png"

convert -size 24x380 xc:none -fill '#101838d8' -stroke '#a8b8ff' -strokewidth 1 \
  -draw "roundrectangle 2,0 21,379 9,9" "PNG32:$PIC/sys_bl_bar.png"
convert -size 20x40 xc:none -fill '#5870c0f0' -stroke '#d0d8ff' -strokewidth 1 \
  -draw "roundrectangle 1,0 18,39 7,7" "PNG32:$PIC/sys_bl_cur.png"

arrow() { # NAME FILL MARK POINTS
  convert -size 24x24 xc:none -fill "$2" -stroke '#a8b8ff' -strokewidth 1 \
    -draw "roundrectangle 0,0 23,23 6,6" -stroke none -fill "$3" -draw "polygon $4" \
    "PNG32:$PIC/$1.png"
}
arrow sys_bl_up1 '#304070e0' '#d0d8ff' '12,6 19,16 5,16'
arrow sys_bl_up2 '#5870c0f0' '#fff070' '12,6 19,16 5,16'
arrow sys_bl_down1 '#304070e0' '#d0d8ff' '12,18 19,8 5,8'
arrow sys_bl_down2 '#5870c0f0' '#fff070' '12,18 19,8 5,8'

# Voice buttons: a play mark in a round button.
voice_button() { # NAME FILL MARK
  convert -size 26x26 xc:none -fill "$2" -stroke '#a8b8ff' -strokewidth 1 \
    -draw "circle 13,13 13,2" -stroke none -fill "$3" -draw "polygon 10,7 19,13 10,19" \
    "PNG32:$PIC/$1.png"
}
voice_button sys_bl_vr1 '#304070e0' '#d0d8ff'
voice_button sys_bl_vr2 '#c0a030f0' '#202020'
