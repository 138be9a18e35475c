#RULE_VIEWER
;; ギャラリーの定義。位置は demo/assets/gallery.sh の絵と合わせる。
;; 共通：上のタブ（ギャラリー・回想・音楽室）。
:VIEW_0
{
M1:260,12,350,44
M2:355,12,445,44
M3:450,12,540,44
}
;; 一枚絵：見た背景が並ぶ。二ページ。
:VIEW_1
{
TYPE:0
GRA:gal_p0,gal_p0l
PLATE:gal_lock
SET:2
MUSIC:1
THM_SIZE:160,120
PREV:30,390,130,430
NEXT:510,390,610,430
EXIT:550,12,630,44
P0:250,390,310,430
P1:330,390,390,430
PER_NUM:gal_digits
PER_POS:110,17
1:40,70
2:240,70
3:440,70
4:40,230
5:240,230
6:440,230
}
{
1:bg_room
2:bg_street
3:bg_shop
4:bg_shrine
5:bg_home
6:#HILL_NIGHT
}
{
GRA:gal_p1,gal_p1l
1:bg_end
2:title_bg
}
;; 回想：結末ごとに E1..E3 で開く。
:VIEW_2
{
TYPE:1
GRA:gal_scene,gal_scenel
PLATE:gal_lock
SET:1
MUSIC:3
THM_SIZE:160,120
EXIT:550,12,630,44
CAPTION:40,300,0,0
1:40,90
2:240,90
3:440,90
}
{
1:1,kaisou1,結末１　ずっと一緒に
2:2,kaisou2,結末２　また来年も
3:3,kaisou3,結末３　帰り道
}
;; 音楽室：曲を選んで鳴らす。次へ＝もう一度、前へ＝停止。
:VIEW_3
{
TYPE:3
GRA:gal_music,gal_musicl
SET:1
THM_SIZE:200,44
NEXT:170,330,310,370
PREV:330,330,470,370
EXIT:550,12,630,44
1:220,100
2:220,160
3:220,220
}
{
}
