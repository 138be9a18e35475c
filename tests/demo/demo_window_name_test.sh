#!/bin/sh
# Name entry in a real window (run under xvfb-run, no window manager): the
# demo with a start script that asks the hero's name first. The name is
# typed with xdotool as committed text (what an input method hands over),
# confirmed with Return, and the page that shows it must look as the
# headless player's page after the same name given as a `text` event.
#
#   demo_window_name_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -u
. "$(dirname "$0")/common.sh"

mkdir -p "$WORK/home" "$WORK/headless"
build_demo "$SRC/tests/demo/name-entry"
cp -r "$WORK/game" "$WORK/game-window"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"

# --- The headless reference: the name panel, the name, Return; the page
# that says it at 300. --------------------------------------------------------
cat >"$WORK/headless-input.txt" <<EOI
60 text ゆうき
70 keydown RETURN
78 keyup RETURN
EOI
"$VELM" --headless --game "$WORK/game" --frames 310 --input "$WORK/headless-input.txt" \
  --dump-state "40:$WORK/headless/asked.json" \
  --screenshot "40:$WORK/headless/asked.png" --screenshot "300:$WORK/headless/named.png" \
  --dump-state "300:$WORK/headless/named.json" 2>"$WORK/headless-reports.txt" ||
  fail "the headless run failed (status $?)"
[ "$(field dialog_open "$WORK/headless/asked.json")" = 1 ] || fail "the headless run asked no name"
j="$WORK/headless/named.json"
[ "$(field dialog_open "$j")" = 0 ] && [ "$(field wait_kind "$j")" = 1 ] ||
  fail "headless frame 300 is not the page after the name"
grep -q '"names": \["ゆうき"' "$j" || fail "the headless name is not ゆうき: $(grep '"names"' "$j")"

# --- The window. ---------------------------------------------------------------
start_window "$WORK/game-window"
# Typing waits for the panel to show (the headless picture at 40); the
# typed text is what SDL hands over as committed text input.
wait_for asked
sleep 0.3
xdotool windowfocus --sync "$wid" type --delay 120 'ゆうき' || fail "xdotool cannot type"
sleep 0.5
xdotool windowfocus --sync "$wid" keydown Return sleep 0.15 keyup Return || fail "cannot press Return"
wait_for named

kill -TERM "$pid" || fail "cannot send SIGTERM"
wait_for_exit SIGTERM
echo "demo window name test passed: $(tr '\n' ' ' <"$WORK/differences.txt" | tail -c 200)"
