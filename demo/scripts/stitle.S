;; タイトル画面。メニューもスクリプトで書く。
!S1=0
@WIN_CLOSE
@MUSIC #曲_タイトル
@BG title_bg,2000
@TITLE タイトル
:MENU
@SELECT
{
<設定
	@CONFIG
	@GO MENU
<はじめから
	@MUSIC -60
	@CALL sub:NEWGAME
	;; 主人公の名前を聞く。Enter だけなら既定の名前（ハルト）のまま。
	@SETNAME
	@JMP story1
<つづきから
	;; 選ばれた回数を数えておく（遊び通しのテストが確かめる）。
	;; 定義名の置き換えは一行に一度だけなので、ここは変数の番号で書く。
	!V26=V26+1
	@LOAD
	@GO MENU
<おわる
	!V27=V27+1
	@EXITGAME
	@GO MENU
<(E1=1)おまけ
	@GO EXTRAS
}
;; おまけ（結末１を見ると出る）：ギャラリー、回想、音楽室。閉じるとこのメニューに戻る。
:EXTRAS
@SELECT
{
<ギャラリー
	@VIEWER 1
<回想
	@VIEWER 2
<音楽室
	@VIEWER 3
<もどる
	;; 回想のあとでも保存できるように戻してからタイトルへ。
	@SAVECTRL 0
	@GO MENU
}
;; 回想のあとは保存できないままなので戻しておく。
@SAVECTRL 0
@MUSIC #曲_タイトル
@BG title_bg,2
@GO EXTRAS
