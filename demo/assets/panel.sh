# The confirmation panel (sourced by make_assets.sh; PIC and GOTHIC set):
# a 360 x 160 panel in the window's colours, buttons of 96 x 30 in their
# plain and lit looks. The panel's message is drawn by the engine.
convert -size 360x160 xc:none -fill '#101838f0' -stroke '#a8b8ff' -strokewidth 2 \
  -draw "roundrectangle 1,1 358,158 14,14" "PNG32:$PIC/sys_panel.png"

panel_button() { # NAME LABEL
  convert -size 96x30 xc:none -fill '#304070f0' -stroke '#a8b8ff' -strokewidth 1 \
    -draw "roundrectangle 0,0 95,29 8,8" -font "$GOTHIC" -pointsize 16 -stroke none \
    -fill '#d0d8ff' -gravity center -annotate +0+0 "$2" "PNG32:$PIC/sys_panel_${1}1.png"
  convert -size 96x30 xc:none -fill '#c0a030f8' -stroke '#fff070' -strokewidth 2 \
    -draw "roundrectangle 1,1 94,28 8,8" -font "$GOTHIC" -pointsize 16 -stroke none \
    -fill '#202020' -gravity center -annotate +0+0 "$2" "PNG32:$PIC/sys_panel_${1}2.png"
}
panel_button y 'はい'
panel_button n 'いいえ'
panel_button o 'ＯＫ'
panel_button d ''
