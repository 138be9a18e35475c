;; 画面写真用：締めくくりのムービーを流してからタイトルへ。
@GAMEINIT
@CALL sub:SETUP
@BG S000,2
@ANIM ending.webm
@JMP stitle
