;; 画面写真用：主人公の名前を聞く。
@GAMEINIT
@CALL sub:SETUP
@BG bg_room,2
@SETNAME
$0の名前で始まる。
@STOP
