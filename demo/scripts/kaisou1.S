;; 回想：結末１（ギャラリーの回想から CALL される）
@MUSIC #曲_夜
@BG #HILL_NIGHT,3
@SPR akari_blush,7
>あかり
「ずっと、一緒にいようね」
星明かりの下で、あかりは少し照れくさそうに笑った。
@CLRS 0
@WIN_CLOSE
@RETURN
