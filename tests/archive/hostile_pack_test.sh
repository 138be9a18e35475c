#!/bin/bash
# velm-pack on hostile archives: entry names holding escape sequences are
# listed escaped and are not used as file names without an explicit output
# path; a file that is no archive is said to be none, with a failing status.
set -u
PACK=$1
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK/src" "$WORK/out"
fail() { echo "FAIL: $*" >&2; exit 1; }

esc=$'\e[2J\e[41mX'
printf 'evil' > "$WORK/src/$esc"
printf 'up' > "$WORK/src/..\\UP"
printf 'plain' > "$WORK/src/PLAIN"
"$PACK" files "$WORK/src" "$WORK/a.vlm" 2>/dev/null || fail "packing failed"

# list: every name printable, the escape bytes spelled out
"$PACK" archive list "$WORK/a.vlm" > "$WORK/list.txt" || fail "list failed"
grep -q $'\e' "$WORK/list.txt" && fail "list printed a raw escape byte"
grep -qF '\x1b[2J\x1b[41mX' "$WORK/list.txt" || fail "escaped name missing: $(cat "$WORK/list.txt")"

# extract: unsafe names need an explicit OUT; safe ones go to the current folder
cd "$WORK/out" || fail "no out folder"
for name in "$esc" '..\UP'; do
  if "$PACK" archive extract "$WORK/a.vlm" "$name" 2> "$WORK/err.txt"; then
    fail "extract without OUT accepted an unsafe name"
  fi
  grep -q "no safe file name" "$WORK/err.txt" || fail "no reason given: $(cat "$WORK/err.txt")"
  grep -q $'\e' "$WORK/err.txt" && fail "the error printed a raw escape byte"
done
[ -z "$(ls -A "$WORK/out")" ] || fail "a refused extract wrote $(ls -A "$WORK/out")"
"$PACK" archive extract "$WORK/a.vlm" "$esc" "$WORK/chosen.bin" || fail "extract with OUT failed"
[ "$(cat "$WORK/chosen.bin")" = evil ] || fail "extract with OUT wrote the wrong data"
"$PACK" archive extract "$WORK/a.vlm" plain || fail "extract of a safe name failed"
[ "$(cat "$WORK/out/PLAIN")" = plain ] || fail "safe name not written to the current folder"

# a file that is no archive
printf 'just some text, no archive at all\n' > "$WORK/text.vlm"
if "$PACK" archive list "$WORK/text.vlm" > /dev/null 2> "$WORK/err.txt"; then
  fail "listing a text file succeeded"
fi
grep -q "not an archive" "$WORK/err.txt" || fail "no 'not an archive': $(cat "$WORK/err.txt")"
echo "hostile pack: ok"
