#!/bin/sh
# Each program with each of its file and folder arguments given empty: a
# clear refusal with status 2, never an uncaught exception (status 134).
# Usage: empty_path_options_test.sh VELM_PACK VELMC VELM WORK_DIR
set -u
pack=$1 velmc=$2 velm=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
check() {
  "$@" >out.txt 2>err.txt </dev/null
  status=$?
  if [ "$status" -ne 2 ] || ! grep -q 'empty' err.txt; then
    echo "FAIL ($status): $*" | sed 's/  / "" /g'
    cat err.txt
    failures=$((failures + 1))
  fi
}
# velm, windowed and headless (the windowed one refuses before opening a window).
check "$velm" --save-dir ""
check "$velm" --scripts ""
check "$velm" ""
for opt in --game --save-dir --scripts --input --audio-out --frame-hashes --screenshot --dump-state; do
  check "$velm" --headless $opt ""
done
check "$velm" --headless ""
# velmc
check "$velmc" compile ""
check "$velmc" build "" out.vlm
check "$velmc" build . ""
check "$velmc" pack "" out.vlm
check "$velmc" check ""
check "$velmc" check --game "" .
check "$velmc" compile --config "" .
check "$velmc" sheets --game "" out
check "$velmc" dump ""
# velm-pack
check "$pack" new ""
check "$pack" config build "" out.vlm
check "$pack" config build desc.txt ""
check "$pack" config dump ""
check "$pack" save dump ""
check "$pack" save preview "" out.png
check "$pack" save preview save01.sav ""
check "$pack" save dump save01.sav --config ""
check "$pack" list ""
check "$pack" music inspect ""
[ "$failures" -eq 0 ] || exit 1
echo "every empty path argument refused with status 2"
