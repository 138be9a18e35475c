#!/bin/sh
# Plays the demo game headless with the left Control key held (skip) and the
# skip setting G65 = 2 (skip unread text too), and checks that it reaches its
# end - back at the title menu after ending 3 - long before the same clicks
# without Control get there.
#
# G65 is a persistent setting with no way to set it from outside the game, so
# this test builds the demo with its own "_start" that sets !G65=2 first.
#
# The input, the same for both runs: every STEP frames the pointer moves to
# one of three places in turn and clicks there 4 frames later. Each place
# picks one thing and is harmless everywhere else: (320, 95) the first of
# three choice plates, (320, 125) the title's はじめから and the first of two
# choice plates, (320, 350) "home"
# on the town map. A click on the story ends skipping, so in the skip run
# Control is let go and pressed again right after every click (as a player
# holding it would do when skipping stops).
#
# Usage: demo_skip_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
mkdir -p "$WORK/extra" "$WORK/skip" "$WORK/plain"
cat > "$WORK/extra/_start.S" <<'EOF'
;; テスト用の起動スクリプト：未読の文も飛ばす設定にしてから、いつもの起動。
!G65=2
@GAMEINIT
@CALL sub:SETUP
@JMP stitle
EOF
build_demo "$WORK/extra"

FRAMES=800
STEP=10
awk -v step="$STEP" -v frames="$FRAMES" 'BEGIN {
  split("95 125 350", y, " ")
  print "20 keydown LCONTROL"
  for (f = 30; f < frames - 10; f += step) {
    x = 320 + (k % 2); p = y[k % 3 + 1]; k++
    printf "%d move %d %d\n%d click left %d %d\n", f, x, p, f + 4, x, p
    printf "%d keyup LCONTROL\n%d keydown LCONTROL\n", f + 7, f + 8
  }
}' > "$WORK/skip-input.txt"
# The hero's name, asked after はじめから: Return keeps the default.
printf 'wait dialog_open=1\n+5 key RETURN\n' >> "$WORK/skip-input.txt"
grep -v LCONTROL "$WORK/skip-input.txt" > "$WORK/plain-input.txt"

# run NAME: plays with NAME-input.txt, a state dump every 4 frames.
run() {
  set -- "$1" --headless --game "$WORK/game" --frames "$FRAMES" --input "$WORK/$1-input.txt"
  f=4
  while [ "$f" -lt "$FRAMES" ]; do
    set -- "$@" --dump-state "$f:$WORK/$1/$f.json"
    f=$((f + 4))
  done
  name=$1
  shift
  "$VELM" "$@" 2>"$WORK/$name-reports.txt" || fail "the $name run failed (status $?)"
}
run skip
run plain

is_end() {
  [ "$(field current_script "$1")" = STITLE ] && [ "$(field scene_state "$1")" = 2 ] &&
    [ "$(var V 30 "$1")" = 3 ]
}

# The skip run: the first frame at the title menu after ending 3.
end=
f=4
while [ "$f" -lt "$FRAMES" ]; do
  if is_end "$WORK/skip/$f.json"; then end=$f; break; fi
  f=$((f + 4))
done
[ -n "$end" ] || fail "the skip run did not reach the end in $FRAMES frames"
e="$WORK/skip/$end.json"
[ "$(var G 65 "$e")" = 2 ] || fail "G65 is not 2 in the skip run"
[ "$(var V 20 "$e")" = 1 ] || fail "V20: the skip run did not take the first choices"
[ "$(field dialog_open "$e")" = 0 ] || fail "a confirmation is open at the end of the skip run"
# It skipped, through text never read before: skip mode on in the story.
skipped=no
for j in "$WORK"/skip/*.json; do
  [ "$(field current_script "$j")" = STORY2 ] && [ "$(field skip_mode "$j")" = 1 ] && skipped=yes
done
[ "$skipped" = yes ] || fail "the skip run never skipped in the second story"

# The same clicks without Control are still early in the story at that frame.
p="$WORK/plain/$end.json"
[ "$(field current_script "$p")" = STORY1 ] ||
  fail "without skipping, frame $end is already past the first story ($(field current_script "$p"))"
for j in "$WORK"/plain/*.json; do
  [ "$(field skip_mode "$j")" = 0 ] || fail "the run without Control skipped ($j)"
  is_end "$j" && fail "the run without Control reached the end too ($j)"
done
echo "demo skip: end at frame $end"
