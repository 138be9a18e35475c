;; 画面写真用：立ち絵と名札つきの一ページを出して止まる。
@GAMEINIT
@CALL sub:SETUP
@BG bg_room,2
@SPR akari_smile,2
>あかり
「$0くん、まだ残ってたの？　今夜ね、流れ星が見えるんだって！」
@STOP
