#!/bin/sh
# Builds the demo game folder from the sources in demo/ with the project's
# own tools. Usage: demo/build-game.sh BUILD_DIR GAME_DIR [EXTRA_SCRIPTS_DIR]
#
# BUILD_DIR is a CMake build folder holding apps/velmc/velmc and
# apps/velm-pack/velm-pack. Generated assets are cached in
# BUILD_DIR/demo-assets and made again only when a script in demo/assets/
# changes. The script sources (UTF-8 in the repository) are converted to
# code page 932 by velmc as they are compiled (--encoding utf-8); they are
# copied to GAME_DIR/.scripts first, where the compiled files go. The .S files
# of EXTRA_SCRIPTS_DIR, if given, are added to them, replacing those of the
# same name (the tests use this for a changed "_start").
set -eu
BUILD=$(cd "$1" && pwd)
GAME=$2
DEMO=$(cd "$(dirname "$0")" && pwd)
VELMC="$BUILD/apps/velmc/velmc"
PACK="$BUILD/apps/velm-pack/velm-pack"
mkdir -p "$GAME"
GAME=$(cd "$GAME" && pwd)
EXTRA=
if [ $# -ge 3 ]; then EXTRA=$(cd "$3" && pwd); fi

# 1. Assets, cached by the checksum of the generator and the scripts it
# sources; a lock keeps two builds running at once (parallel tests) from
# making them together.
ASSETS="$BUILD/demo-assets"
SUM=$(cat "$DEMO"/assets/*.sh | sha256sum | cut -d' ' -f1)
(
  flock 9
  if [ "$(cat "$ASSETS/.stamp" 2>/dev/null || true)" != "$SUM" ]; then
    echo "build-game: generating the demo's pictures, voices, effects and music"
    rm -rf "$ASSETS.new"
    sh "$DEMO/assets/make_assets.sh" "$ASSETS.new"
    echo "$SUM" > "$ASSETS.new/.stamp"
    rm -rf "$ASSETS"
    mv "$ASSETS.new" "$ASSETS"
  fi
) 9>"$BUILD/demo-assets.lock"

# 2. The engine configuration.
"$PACK" config build "$DEMO/config.toml" "$GAME/_CONFIG.VLM"

# 3. Scripts: UTF-8 sources, compiled and packed by velmc.
SCR="$GAME/.scripts"
rm -rf "$SCR"
mkdir -p "$SCR"
for src in "$DEMO"/scripts/*.S ${EXTRA:+"$EXTRA"/*.S}; do
  cp "$src" "$SCR/$(basename "$src")"
done
"$VELMC" build --all --strict --encoding utf-8 --config "$GAME/_CONFIG.VLM" "$SCR" "$GAME/vl_scr.vlm"

# 4. Pictures and music archives.
"$PACK" pictures "$ASSETS/pictures" "$GAME/vl_gra.vlm"
if [ ! -f "$GAME/vl_bgm.vlm" ] || [ "$ASSETS/.stamp" -nt "$GAME/vl_bgm.vlm" ]; then
  "$PACK" music "$ASSETS/music" "$GAME/vl_bgm.vlm"
fi

# 5. Voices and effects as plain folders.
rm -rf "$GAME/vl_cv" "$GAME/vl_se"
cp -r "$ASSETS/vl_cv" "$GAME/vl_cv"
cp -r "$ASSETS/vl_se" "$GAME/vl_se"
# 6. Movies as a plain folder.
rm -rf "$GAME/vl_anim"
cp -r "$ASSETS/vl_anim" "$GAME/vl_anim"
echo "build-game: demo game ready in $GAME"
