#!/bin/sh
# Builds the large synthetic game (make_large_game.py: 1,000 scripts of 300
# lines, 20,000 pictures in four volumes, 5,000 voices in a folder, 60 music
# tracks) on top of the demo game, then measures and prints:
#   - velmc build --all of every script (best of three),
#   - start-up to the first composed frame (the headless player run for one
#     frame, best of three with a warm file cache) and its peak resident
#     memory,
#   - the catalogue lookups per second (bench_catalogue, when built).
#
# Usage: bench/large_game/measure.sh BUILD_DIR [WORK_DIR]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "$1" && pwd)
WORK=${2:-$BUILD/large-game}
VELM=$BUILD/apps/velm/velm
VELMC=$BUILD/apps/velmc/velmc
PACK=$BUILD/apps/velm-pack/velm-pack
GAME=$WORK/game
SRC=$WORK/sources
if [ ! -f "$WORK/.made" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK"
  "$ROOT/demo/build-game.sh" "$BUILD" "$GAME" >"$WORK/demo.log" 2>&1
  python3 "$HERE/make_large_game.py" "$SRC"
  cp "$SRC"/scripts/*.S "$GAME/.scripts/"
  # The demo's pictures and the generated ones, split into four volumes.
  cp "$BUILD"/demo-assets/pictures/*.png "$SRC/pictures/"
  size=$(du -sb "$SRC/pictures" | cut -f1)
  "$PACK" pictures "$SRC/pictures" "$GAME/vl_gra.vlm" --volume-size $((size / 5)) >/dev/null
  cp "$SRC"/vl_cv/*.wav "$GAME/vl_cv/"
  "$PACK" music "$SRC/music" "$GAME/vl_bgm.vlm" >/dev/null
  touch "$WORK/.made"
fi
echo "large game: $(ls "$GAME"/.scripts/*.S | wc -l) scripts, $(cat "$GAME"/.scripts/*.S | wc -l) lines;" \
  "$(ls "$GAME"/vl_gra*.vlm | wc -l) picture volumes; $(ls "$GAME/vl_cv" | wc -l) voices"

best() { sort -n | head -n 1; }
build_once() {
  s=$(date +%s.%N)
  "$VELMC" build --all --encoding utf-8 --config "$GAME/_CONFIG.VLM" "$GAME/.scripts" \
    "$WORK/vl_scr.vlm" >"$WORK/velmc.log" 2>&1 || { cat "$WORK/velmc.log" >&2; exit 1; }
  e=$(date +%s.%N)
  echo "$e - $s" | bc
}
t=$(for i in 1 2 3; do build_once; done | best)
cp "$WORK/vl_scr.vlm" "$GAME/vl_scr.vlm"
echo "velmc build --all: $t s"

start_once() {
  /usr/bin/time -f "%e %M" "$VELM" --headless --game "$GAME" --frames 1 \
    --save-dir "$WORK/save" 2>"$WORK/time.txt" >/dev/null || true
  tail -n 1 "$WORK/time.txt"
}
start_once >/dev/null  # warms the file cache
r=$(for i in 1 2 3; do start_once; done | sort -n | head -n 1)
echo "start-up to the first frame: $(echo "$r" | cut -d' ' -f1) s (whole process), peak resident memory $(($(echo "$r" | cut -d' ' -f2) / 1024)) MB"
if [ -x "$BUILD/bench/archive/bench_catalogue" ]; then
  VELM_LARGE_GAME=$GAME "$BUILD/bench/archive/bench_catalogue" --benchmark_min_time=0.5
fi
