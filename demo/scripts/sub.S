;; 共通サブルーチン。CALL で呼び、RETURN で戻る。

:SETUP
;; 画面幅 640 に合わせて立ち絵の中心位置を並べ直す（二人から五人まで）。
!S71=190
!S72=450
!S73=130
!S74=320
!S75=510
!S76=95
!S77=245
!S78=395
!S79=545
!S80=80
!S81=200
!S82=320
!S83=440
!S84=560
@RETURN

:NEWGAME
;; 新しく始めるときの初期化。
@GAMEINIT
@CALL sub:SETUP
!S1=1
!#好感度=0
!#迷い=0
!#先選び=0
!#結末=0
@RETURN

:STARS
;; 星のオブジェクトを六つ、ばらばらの位置に置く（奥の面）。
@OBJECT CLR
@OBJECT ON
!#ループ=0
@LOOP V21<6
{
	!V23=Q560+40
	!V24=Q140+10
	@OBJ_LOAD V21,obj_star,1
	@OBJ V21,V23,V24,220
	!V21=V21+1
}
;; ホタルは窓より手前の面に。
@OBJ_LOAD 10,obj_firefly,2
@OBJ 10,540,300,200
@OBJ_LOAD 11,obj_firefly,2
@OBJ 11,90,250,160
@RETURN

:METEOR
;; 流れ星をひとつ、右上から左下へ走らせる。
@OBJ_LOAD 8,obj_star,1
!V23=600
!V24=10
@SE meteor
@LOOP V23>60
{
	@OBJ 8,V23,V24,255
	!V23=V23-30
	!V24=V24+9
	@SLEEP 16
}
@OBJ_SET 8,OFF
@RETURN
