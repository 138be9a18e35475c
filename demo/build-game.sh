#!/bin/sh
# Builds the demo game folder from the sources in demo/ with the project's
# own tools. Usage: demo/build-game.sh BUILD_DIR GAME_DIR
set -eu
BUILD=$1
GAME=$2
DEMO=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$GAME"
"$BUILD/apps/velm-pack/velm-pack" config build "$DEMO/config.toml" "$GAME/_CONFIG.VLM"
