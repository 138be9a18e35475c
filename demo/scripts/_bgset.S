#RULE_BG
;; 合成背景：一行目が土台、続く行が部品（名前,x,y）。
#HILL_NIGHT
bg_hill
bg_moon,500,40
bg_tree,30,170
