;; 起動スクリプト：変数を初期化して、タイトルへ。
@GAMEINIT
@CALL sub:SETUP
@JMP stitle
