#!/bin/sh
# Read marks outlive the run: text clicked through in one run of the headless
# player is skipped with Control held in the next run on the same save
# folder, while the same keys in a fresh folder skip nothing.
#
#   read_marks_test.sh VELM VELM_FIXTURE WORK_DIR
set -eu
VELM=$1
FIXTURE=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Three pages, then V1 = 1.
printf 'One line.\nTwo lines.\nThree lines.\n!V1=1\n@STOP\n' >"$WORK/start.S"
"$FIXTURE" "$WORK/game" _start="$WORK/start.S" || fail "fixture build failed"
cp -r "$WORK/game" "$WORK/fresh"
printf 'every 10 click left 300 300\n' >"$WORK/clicks.txt"
printf '5 keydown LCONTROL\n' >"$WORK/hold.txt"

# V1 after frame 29 of a run with the given input.
v1_after() {
  "$VELM" --headless --game "$WORK/$1" --frames 30 --input "$WORK/$2" \
    --dump-state 29:"$WORK/state.json" 2>"$WORK/err.txt" || fail "headless run failed: $(cat "$WORK/err.txt")"
  grep -o '"V": \[[0-9-]*,[0-9-]*' "$WORK/state.json" | sed 's/.*,//'
}

# Control held in a first run: nothing has been read, nothing is skipped.
[ "$(v1_after fresh hold.txt)" = 0 ] || fail "unread text was skipped"

# The first run reads every page by clicking and ends.
"$VELM" --headless --game "$WORK/game" --frames 200 --input "$WORK/clicks.txt" \
  --dump-state 199:"$WORK/run1.json" 2>"$WORK/err.txt" || fail "first run failed: $(cat "$WORK/err.txt")"
grep -q '"V": \[0,1,' "$WORK/run1.json" || fail "the first run did not reach the end"
[ -s "$WORK/game/save/save00.sav" ] || fail "the first run left no persistent data"

# The next run: without a key the story waits on its first page; with
# Control held it skips the pages read before and reaches the end.
printf '' >"$WORK/none.txt"
[ "$(v1_after game none.txt)" = 0 ] || fail "the story went on without a click or a key"
[ "$(v1_after game hold.txt)" = 1 ] || fail "text read in the first run was not skipped"
echo "read marks: 1 passed, 0 failed"
