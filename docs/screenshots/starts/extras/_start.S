;; 画面写真用：結末１と３を見て、背景を二枚見たことにしてからタイトルへ（おまけが出る）。
@GAMEINIT
@CALL sub:SETUP
!E1=1
!E3=1
@BG bg_room,2
@BG bg_street,2
@JMP stitle
