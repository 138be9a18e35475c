#!/bin/sh
# velmc build refuses a misspelt command (status 1, nothing packed) unless
# --allow-unknown; velmc check reports it with its suggestion and status 1;
# a UTF-8 source compiles with --encoding utf-8.
# Usage: velmc_refuses_test.sh VELMC
set -u
VELMC=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
printf '@MUSC 3\n' > "$WORK/a.S"
"$VELMC" build --all "$WORK" "$WORK/out.vlm" > "$WORK/log" 2>&1 && fail "build passed"
[ -e "$WORK/out.vlm" ] && fail "build packed"
grep -qF "a.S:1: error: unknown command '@MUSC'; did you mean '@MUSIC'?" "$WORK/log" ||
  fail "no suggestion: $(cat "$WORK/log")"
"$VELMC" build --all --allow-unknown "$WORK" "$WORK/out.vlm" > /dev/null 2>&1 ||
  fail "--allow-unknown refused"
[ -s "$WORK/out.vlm" ] || fail "--allow-unknown packed nothing"
"$VELMC" check "$WORK" > "$WORK/log" 2>&1 && fail "check passed"
grep -qF "checked 1 scripts: 1 errors" "$WORK/log" || fail "no summary: $(cat "$WORK/log")"
printf '@MUSIC 3\n\345\271\263\n' > "$WORK/a.S"
"$VELMC" build --all --strict --encoding utf-8 "$WORK" "$WORK/out.vlm" > /dev/null 2>&1 ||
  fail "UTF-8 source refused"
"$VELMC" check --encoding utf-8 "$WORK" > /dev/null 2>&1 || fail "UTF-8 source has findings"
echo "velmc refusals: 1 passed, 0 failed"
