;; 起動スクリプト：変数を初期化して、オープニングのムービーを一度だけ流し、タイトルへ。
@GAMEINIT
@CALL sub:SETUP
;; オープニング（vl_anim\opening.webm）。起動のたびに一度、飛ばせない。
@ANIM opening.webm
@JMP stitle
