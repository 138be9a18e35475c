;; タイトル画面。メニューもスクリプトで書く。
!S1=0
@WIN_CLOSE
@MUSIC #曲_タイトル
@BG title_bg,2000
@TITLE タイトル
:MENU
@SELECT
{
<はじめから
	@MUSIC -60
	@CALL sub:NEWGAME
	@JMP story1
<つづきから
	@LOAD
	@GO MENU
<おわる
	@EXITGAME
	@GO MENU
}
