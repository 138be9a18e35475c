;; ギャラリーの試験用：結末１と３を見たことにして、背景を二枚見せてからタイトルへ。
@GAMEINIT
@CALL sub:SETUP
!E1=1
!E3=1
@BG bg_room,2
@BG bg_street,2
@JMP stitle
