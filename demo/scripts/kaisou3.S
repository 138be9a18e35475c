;; 回想：結末３
@MUSIC #曲_夜
@BG #HILL_NIGHT,3
@SPR akari,10
>あかり
「きれいだったね。……帰ろっか」
帰り道、ふたりとも言葉は少なかったけれど、それでもなんだか満ち足りていた。
@CLRS 0
@WIN_CLOSE
@RETURN
