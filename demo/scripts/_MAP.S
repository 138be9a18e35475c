#RULE_MAP_OLD
;; クリックマップ。GRA: 土台の絵,光った絵 / 選択肢ごとに *x1,y1,x2,y2
:TOWN
GRA:map_town,map_town_lit
*40,60,250,220
*390,50,600,220
*215,270,425,440
