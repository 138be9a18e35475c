#!/bin/sh
# velm with no display to reach: one message naming DISPLAY and
# WAYLAND_DISPLAY and suggesting --headless, exit status 1, and no window
# drawn nowhere. An explicitly chosen driver is still honoured.
# Usage: no_display_test.sh VELM
velm=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
fail() { echo "FAIL: $*"; cat "$out"; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
  timeout 20 "$velm" /nonexistent-game >"$out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
grep -q "DISPLAY" "$out" || fail "the message does not name DISPLAY"
grep -q "WAYLAND_DISPLAY" "$out" || fail "the message does not name WAYLAND_DISPLAY"
grep -q -- "--headless" "$out" || fail "the message does not suggest --headless"

# Asked for explicitly, the off-screen driver opens; the missing game folder
# is then what stops the player.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen \
  timeout 20 "$velm" /nonexistent-game >"$out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "exit status $status with the off-screen driver, expected 1"
grep -q "game directory" "$out" || fail "the off-screen driver was refused"
echo "2 passed, 0 failed"
