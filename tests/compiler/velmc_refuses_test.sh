#!/bin/sh
# velmc build stops at any error (status 1, nothing written, the old archive
# kept) unless --allow-errors; messages name the author's file as
# FILE:LINE:COLUMN: level: message with the line quoted. Sources are read as
# Linux editors write them: UTF-8 with or without its mark, or code page 932,
# and the three give the same archive; a Latin-1 file is refused.
# Usage: velmc_refuses_test.sh VELMC
set -u
VELMC=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$WORK/src"

# A build with an error: status 1, no archive; a build that passed before
# keeps its archive.
printf '@MUSIC 3\n' > "$WORK/src/a.S"
"$VELMC" build --all "$WORK/src" "$WORK/out.vlm" > "$WORK/log" 2>&1 || fail "clean build: $(cat "$WORK/log")"
cp "$WORK/out.vlm" "$WORK/good.vlm"
for bad in '@MUSC 3' '@IF V1=1\n{' '!V20000=1' ':L\n:L' '@SELECT\n<A'; do
  printf "$bad\n" > "$WORK/src/a.S"
  "$VELMC" build --all "$WORK/src" "$WORK/out.vlm" > "$WORK/log" 2>&1 && fail "build of '$bad' passed"
  cmp -s "$WORK/out.vlm" "$WORK/good.vlm" || fail "build of '$bad' changed the archive"
  grep -q "^$WORK/src/a.S:[0-9]*:[0-9]*: error: " "$WORK/log" || fail "'$bad' gave: $(cat "$WORK/log")"
  "$VELMC" build --all --allow-errors "$WORK/src" "$WORK/out.vlm" > /dev/null 2>&1 ||
    fail "--allow-errors refused '$bad'"
  cmp -s "$WORK/out.vlm" "$WORK/good.vlm" && fail "--allow-errors wrote nothing for '$bad'"
  cp "$WORK/good.vlm" "$WORK/out.vlm"
done
printf '@MUSIC 3\n  @MUSC 3\n' > "$WORK/src/a.S"
"$VELMC" build --all "$WORK/src" "$WORK/out.vlm" > "$WORK/log" 2>/dev/null
cat > "$WORK/want" <<EOF
$WORK/src/a.S:2:3: error: unknown command '@MUSC'; did you mean '@MUSIC'?
    2 |   @MUSC 3
EOF
diff "$WORK/want" "$WORK/log" || fail "the message is not FILE:LINE:COL with the line quoted"
"$VELMC" check "$WORK/src" > "$WORK/log" 2>&1 && fail "check passed"
grep -qF "checked 1 scripts: 1 errors" "$WORK/log" || fail "no summary: $(cat "$WORK/log")"
# A warning stops the build under --strict only.
printf '@SPR hero\nHero\n' > "$WORK/src/a.S"
"$VELMC" build --all "$WORK/src" "$WORK/out.vlm" > /dev/null 2>&1 || fail "a warning stopped the build"
"$VELMC" build --all --strict "$WORK/src" "$WORK/out.vlm" > /dev/null 2>&1 && fail "--strict passed a warning"

# Encodings: the same text as UTF-8 without and with its mark, and as code
# page 932, packs to the same archive; a character code page 932 lacks and a
# Latin-1 file are errors, the Latin-1 one even with --allow-errors.
rm -f "$WORK/src/"*
utf8='>\345\244\252\351\203\216\n\343\201\223\343\202\223\343\201\253\343\201\241\343\201\257\n'
cp932='>\221\276\230Y\n\202\261\202\361\202\311\202\277\202\315\n'
n=0
for form in "$utf8" "\357\273\277$utf8" "$cp932"; do
  n=$((n + 1))
  printf "$form" > "$WORK/src/a.S"
  "$VELMC" build --all --strict "$WORK/src" "$WORK/enc$n.vlm" > "$WORK/log" 2>&1 ||
    fail "encoding form $n refused: $(cat "$WORK/log")"
done
cmp -s "$WORK/enc1.vlm" "$WORK/enc3.vlm" && cmp -s "$WORK/enc2.vlm" "$WORK/enc3.vlm" ||
  fail "UTF-8 and code page 932 sources packed differently"
printf '\343\201\202\360\237\230\200\n' > "$WORK/src/a.S"
"$VELMC" build --all "$WORK/src" "$WORK/out2.vlm" > "$WORK/log" 2>&1 && fail "an emoji passed"
grep -qF "a.S:1:2: error: character '" "$WORK/log" || fail "emoji: $(cat "$WORK/log")"
printf 'caf\351 au lait\n' > "$WORK/src/a.S"
"$VELMC" build --all --allow-errors "$WORK/src" "$WORK/out2.vlm" > "$WORK/log" 2>&1 && fail "Latin-1 passed"
[ -e "$WORK/out2.vlm" ] && fail "Latin-1 was packed"
grep -qF "a.S:1:4: error: bytes 0xE9 0x20 are neither UTF-8 nor code page 932" "$WORK/log" ||
  fail "Latin-1: $(cat "$WORK/log")"
"$VELMC" build --all --encoding cp932 "$WORK/src" "$WORK/out2.vlm" > /dev/null 2>&1 &&
  fail "Latin-1 passed as code page 932"

# --help answers with status 0 on every command.
for cmd in "" check compile pack build dump reference sheets; do
  "$VELMC" $cmd --help > "$WORK/log" 2>&1 || fail "velmc $cmd --help: status $?"
  grep -q "^usage: velmc" "$WORK/log" || fail "velmc $cmd --help printed no usage"
done
echo "velmc refusals: passed"
