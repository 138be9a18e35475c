#!/bin/sh
# Makes the screenshots of docs/screenshots/ (listed in docs/screens.md) from
# the demo game, with the headless player and staged input scripts.
#
# Usage: docs/screenshots/make-screenshots.sh BUILD_DIR [WORK_DIR]
#
# BUILD_DIR is a CMake build folder with velm, velmc and velm-pack built.
# The demo is built by demo/build-game.sh, once as it is and once for each
# folder of starts/ (a "_start" that goes straight to the screen wanted).
# Every run writes a state dump and a screenshot every 5 frames into
# WORK_DIR (default: BUILD_DIR/screenshots); a table below says, for each
# picture, which run it comes from and what the state must be (a Python
# expression over the dump `d`, looked for from the frame of the picture
# before it in the same run), and how many frames later it is taken, so the
# pictures follow the game rather than frame numbers. The chosen frames are
# copied here, stripped of metadata. Needs ImageMagick and python3.
set -eu
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
WORK=${2:-$BUILD/screenshots}
VELM="$BUILD/apps/velm/velm"
rm -rf "$WORK"
mkdir -p "$WORK"
# An empty registry: the hero has the configured default name.
VELM_REGISTRY="$WORK/registry.ini"
export VELM_REGISTRY

# game NAME [START_DIR]: the demo built into $WORK/NAME/game.
game() {
  mkdir -p "$WORK/$1"
  dir=$1
  shift
  "$SRC/demo/build-game.sh" "$BUILD" "$WORK/$dir/game" "$@" >"$WORK/$dir/build.log" 2>&1 ||
    { cat "$WORK/$dir/build.log" >&2; echo "make-screenshots: building the demo failed" >&2; exit 1; }
}

# play NAME FRAMES [OPTIONS...]: runs the game of NAME headless for at most
# FRAMES frames with the input $HERE/NAME.txt when there is one, dumping the
# state and the picture every 5 frames into $WORK/NAME/frames.
play() {
  name=$1
  frames=$2
  shift 2
  out="$WORK/$name/frames"
  mkdir -p "$out"
  set -- --headless --game "$WORK/$name/game" --save-dir "$WORK/$name/save" --frames "$frames" "$@"
  [ -f "$HERE/$name.txt" ] && set -- "$@" --input "$HERE/$name.txt"
  f=0
  while [ "$f" -lt "$frames" ]; do
    set -- "$@" --dump-state "$f:$out/$f.json" --screenshot "$f:$out/$f.png"
    f=$((f + 5))
  done
  "$VELM" "$@" 2>"$WORK/$name/stderr.txt" || {
    cat "$WORK/$name/stderr.txt" >&2
    echo "make-screenshots: the run $name failed" >&2
    exit 1
  }
  if grep -q "input script waiting" "$WORK/$name/stderr.txt"; then
    echo "make-screenshots: the run $name stopped: $(grep "input script waiting" "$WORK/$name/stderr.txt")" >&2
    exit 1
  fi
}

game main
play main 6000
game story "$HERE/starts/story"
# The overlay shows the script's source lines, which it reads in code page
# 932 (the repository keeps them in UTF-8).
mkdir -p "$WORK/story/scripts"
for s in "$WORK/story/game/.scripts"/*.S; do
  iconv -f UTF-8 -t CP932 "$s" >"$WORK/story/scripts/$(basename "$s")"
done
play story 200 --debug-overlay --scripts "$WORK/story/scripts"
game extras "$HERE/starts/extras"
play extras 3000
game name "$HERE/starts/name"
play name 400
game movie "$HERE/starts/movie"
play movie 400

python3 - "$WORK" "$HERE" <<'EOF'
import json, os, subprocess, sys

work, here = sys.argv[1], sys.argv[2]
# picture, run, state wanted, frames after its first frame
SHOTS = [
    ("title", "main", "d['scene_state'] == 2 and d['current_script'] == 'STITLE' and d['mouse_y'] == 125", 10),
    ("config", "main", "d['overlay_mode'] == 4 and d['mouse_y'] == 96", 10),
    ("config-fonts", "main", "d['font_chooser_open'] == 1", 10),
    ("story", "main", "d['current_script'] == 'STORY1' and d['scene_state'] == 1 and d['wait_kind'] == 1"
     " and d['sprite_names'] and any(d['sprite_names']) and d['speaker_name']", 5),
    ("choice", "main", "d['scene_state'] == 2 and d['current_script'] == 'STORY1' and d['mouse_y'] == 185"
     " and d['popup_kind'] == 0 and d['effect_wait'] == 0", 10),
    ("panel", "main", "d['popup_kind'] != 0", 10),
    ("save", "main", "d['overlay_mode'] == 5 and d['mouse_x'] == 170", 10),
    ("load", "main", "d['overlay_mode'] == 5 and d['mouse_x'] == 162", 10),
    ("backlog", "main", "d['overlay_mode'] == 2 and d['backlog_back'] >= 3", 10),
    ("backlog-replay", "main", "d['overlay_mode'] == 3 and d['backlog_back'] >= 2", 10),
    ("clickmap", "main", "d['scene_state'] == 3 and d['mouse_x'] == 140", 20),
    ("debug-overlay", "story", "d['wait_kind'] == 1", 5),
    ("gallery", "extras", "d['gallery_view'] == 1 and d['scene_state'] == 5 and d['mouse_x'] == 100", 20),
    ("gallery-recollection", "extras", "d['gallery_view'] == 2 and d['scene_state'] == 5 and d['mouse_x'] == 120", 10),
    ("gallery-music", "extras", "d['gallery_view'] == 3 and d['scene_state'] == 5 and d['mouse_y'] == 180", 40),
    ("name-entry", "name", "d['dialog_open'] == 1", 75),
    ("movie", "movie", "d['current_script'] == '_START' and d['frame_count'] >= 60", 0),
]
dumps = {}
def frames(run):
    if run not in dumps:
        folder = os.path.join(work, run, "frames")
        found = []
        for name in os.listdir(folder):
            if name.endswith(".json"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    found.append((int(name[:-5]), json.load(f)))
        dumps[run] = sorted(found, key=lambda x: x[0])
    return dumps[run]

after = {}
failed = False
for name, run, test, delay in SHOTS:
    chosen = None
    for frame, d in frames(run):
        if frame >= after.get(run, 0) and eval(test, {}, {"d": d}):
            chosen = frame + delay
            break
    png = os.path.join(work, run, "frames", "%d.png" % (chosen or 0))
    if chosen is None or not os.path.exists(png):
        print("make-screenshots: no frame of the run %s shows %s" % (run, name), file=sys.stderr)
        failed = True
        continue
    after[run] = chosen
    subprocess.run(["convert", png, "-strip", "PNG24:" + os.path.join(here, name + ".png")], check=True)
    print("%-22s %s frame %d" % (name, run, chosen))
sys.exit(1 if failed else 0)
EOF
