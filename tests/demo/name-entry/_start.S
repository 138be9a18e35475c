;; 名前を入れてから一ページ。
@GAMEINIT
@CALL sub:SETUP
@SETNAME
$0の名前で始まる。
@STOP
