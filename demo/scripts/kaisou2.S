;; 回想：結末２
@MUSIC #曲_夜
@BG #HILL_NIGHT,3
@SPR akari_smile,8
>あかり
「また来年も、みんなで来ようね。約束だよ」
@CLRS 0
@WIN_CLOSE
@RETURN
