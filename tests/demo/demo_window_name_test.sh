#!/bin/sh
# Name entry in a real window (run under xvfb-run, no window manager): the
# demo with a start script that asks the hero's name first. The name is
# typed with xdotool as committed text (what an input method hands over),
# confirmed with Return, and the page that shows it must look as the
# headless player's page after the same name given as `text` events, a
# character at a time.
#
#   demo_window_name_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -u
. "$(dirname "$0")/common.sh"

mkdir -p "$WORK/home" "$WORK/headless"
build_demo "$SRC/tests/demo/name-entry"
cp -r "$WORK/game" "$WORK/game-window"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"

# --- The headless reference: the name panel, the name given a character at
# a time (a picture after each), Return; the page that says it at 300. -------
cat >"$WORK/headless-input.txt" <<EOI
60 text ゆ
70 text う
80 text き
90 keydown RETURN
98 keyup RETURN
EOI
"$VELM" --headless --game "$WORK/game" --frames 310 --input "$WORK/headless-input.txt" \
  --dump-state "40:$WORK/headless/asked.json" --screenshot "40:$WORK/headless/asked.png" \
  --screenshot "65:$WORK/headless/typed1.png" --screenshot "75:$WORK/headless/typed2.png" \
  --screenshot "85:$WORK/headless/typed3.png" --dump-state "85:$WORK/headless/typed3.json" \
  --screenshot "300:$WORK/headless/named.png" --dump-state "300:$WORK/headless/named.json" \
  2>"$WORK/headless-reports.txt" || fail "the headless run failed (status $?)"
[ "$(field dialog_open "$WORK/headless/asked.json")" = 1 ] || fail "the headless run asked no name"
[ "$(field dialog_open "$WORK/headless/typed3.json")" = 1 ] || fail "the headless name panel closed while typing"
# Each character shows: the panel's pictures differ one from the next.
for pair in "asked typed1" "typed1 typed2" "typed2 typed3"; do
  set -- $pair
  [ "$(compare -metric AE "$WORK/headless/$1.png" "$WORK/headless/$2.png" null: 2>&1)" != 0 ] ||
    fail "headless: the name panel looks the same after $2 as after $1"
done
j="$WORK/headless/named.json"
[ "$(field dialog_open "$j")" = 0 ] && [ "$(field wait_kind "$j")" = 1 ] ||
  fail "headless frame 300 is not the page after the name"
grep -q '"names": \["ゆうき"' "$j" || fail "the headless name is not ゆうき: $(grep '"names"' "$j")"

# --- The window. ---------------------------------------------------------------
start_window "$WORK/game-window"
# Typing waits for the panel to show (the headless picture at 40). Each
# character is typed on its own, and the panel must show it before the next
# one is typed; the typed text is what SDL hands over as committed text
# input. xdotool types a character missing from the keyboard map by mapping
# a spare key to it and mapping that key back afterwards: when the player
# reads the key press after that, the character is lost. The long --delay
# keeps the mapping for a second after the key is released.
wait_for asked
n=0
for ch in ゆ う き; do
  n=$((n + 1))
  xdotool windowfocus --sync "$wid" type --delay 1000 "$ch" || fail "xdotool cannot type $ch"
  wait_for typed$n
done
xdotool windowfocus --sync "$wid" keydown Return sleep 0.15 keyup Return || fail "cannot press Return"
wait_for named

kill -TERM "$pid" || fail "cannot send SIGTERM"
wait_for_exit SIGTERM
echo "demo window name test passed: $(tr '\n' ' ' <"$WORK/differences.txt" | tail -c 200)"
