#!/bin/sh
# Plays the demo's three routes headless twice, with the frame caches on and
# with --no-frame-cache, and compares the hash of every frame: the caches may
# save work but never change a pixel. The cached runs also check that no
# frame changed rows outside the rows it declared changed (the player fails
# on such a frame), which is what the window relies on to upload and present
# only what changed.
#
# Usage: demo_frame_cache_test.sh SOURCE_DIR BUILD_DIR VELM WORK_DIR
set -eu
. "$(dirname "$0")/common.sh"
build_demo

for route in main ending2 ending3; do
  for mode in cached full; do
    # Each run has a save folder of its own: text read in one run would
    # change how the next one types.
    set -- --headless --game "$WORK/game" --frames 6000 --save-dir "$WORK/save-$route-$mode" \
      --input "$SRC/tests/demo/route-$route.txt" --frame-hashes "$WORK/$route-$mode.txt"
    [ "$mode" = full ] && set -- "$@" --no-frame-cache
    "$VELM" "$@" 2>"$WORK/$route-$mode.log" ||
      { cat "$WORK/$route-$mode.log" >&2; fail "$route ($mode): the player failed"; }
  done
  [ -s "$WORK/$route-full.txt" ] || fail "$route: no frames recorded"
  if ! cmp -s "$WORK/$route-cached.txt" "$WORK/$route-full.txt"; then
    first=$(diff "$WORK/$route-cached.txt" "$WORK/$route-full.txt" | sed -n 's/^< \([0-9]*\) .*/\1/p' | head -n 1)
    fail "$route: frame ${first:-?} differs between the cached and the full composition"
  fi
  echo "$route: $(wc -l <"$WORK/$route-full.txt") frames identical with and without the frame caches"
done
