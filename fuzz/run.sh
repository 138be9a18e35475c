#!/bin/sh
# Builds the libFuzzer targets of the archive and save data modules with clang under ASan and
# UBSan and runs them one after another, each for the given time, at nice 10:
#
#   fuzz/run.sh [SECONDS] [TARGET...]     (default: 600 seconds, every target)
#   fuzz/run.sh build                     (build only)
#   fuzz/run.sh corpus                    (write the seed corpus again into fuzz/corpus)
#
# Targets: picture (compressed-picture decoder, with a round trip through the
# encoder), archive (script and resource directories, compiled script images),
# catalogue (catalogue building and every lookup over archives on disk),
# persistent and slot (the two save file readers, with round trips through
# their writers).

# player (the headless player for 200 frames on a whole game folder from the
# fuzzer: configuration, archives, voices, input events), config (the player
# for 60 frames on a fixed game with the fuzzer's _CONFIG.VLM). The two
# player targets compile the whole engine once (objects kept in $out/obj).
# Work goes to $VELM_FUZZ_OUT (default /tmp/velm-fuzz): binaries, a working
# corpus per target started from the committed seeds (fuzz/corpus/TARGET),
# logs, and crash files. The committed seeds are never changed by a run.
# Needs the Debian packages clang and libclang-rt-14-dev. Not part of the
# CMake build.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VELM_FUZZ_OUT:-/tmp/velm-fuzz}
# The catalogue target writes its archive files under TMPDIR: keep them in memory.
[ -d /dev/shm ] && export TMPDIR=${TMPDIR:-/dev/shm}
cxx=${CXX_FUZZ:-clang++}
all_targets="picture archive catalogue persistent slot player config"
mkdir -p "$out/obj"

sources="$root/src/archive/archive_format.cpp $root/src/archive/catalogue.cpp
  $root/src/archive/picture_decode.cpp $root/src/archive/picture_encode.cpp
  $root/src/archive/png_io.cpp $root/src/archive/resource_archive.cpp
  $root/src/archive/script_archive.cpp $root/src/platform/cp932.cpp
  $root/src/platform/files.cpp $root/src/savedata/save_format.cpp
  $root/src/savedata/durable_file.cpp"
flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -I$root/src -I$root/tests"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"

# The whole engine (without the SDL window) and the fixture-game builder of
# the tests, for the player targets.
engine_sources="$(find "$root/src" -name '*.cpp' ! -path '*/platform/sdl/*' | sort)
  $root/tests/support/fixture_game.cpp"
engine_cflags="$(pkg-config --cflags freetype2 fontconfig vorbisfile sdl2)"
engine_libs="$(pkg-config --libs freetype2 fontconfig vorbisfile vorbisenc vorbis ogg sdl2) -lpng -lz -lpthread"

# Compiles sources into $out/obj/DIR/NAME.o when the source or any header
# it includes (from the compiler's dependency file) is newer.
compile() {
  objs=""
  for src in "$@"; do
    rel=$(echo "${src#"$root"/}" | tr / _)
    obj="$out/obj/${rel%.cpp}.o"
    stale=0
    if [ ! -e "$obj" ] || [ ! -e "$obj.d" ]; then
      stale=1
    else
      for dep in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$obj.d"); do
        if [ "$dep" -nt "$obj" ]; then
          stale=1
          break
        fi
      done
    fi
    if [ $stale = 1 ]; then
      nice -n 10 $cxx $flags -I"$root/tests/support" $engine_cflags $sanitize \
        -fsanitize=fuzzer-no-link -MMD -MF "$obj.d" -c "$src" -o "$obj"
    fi
    objs="$objs $obj"
  done
}

build() {
  # shellcheck disable=SC2086
  compile $sources
  archive_objs=$objs
  for t in picture archive catalogue persistent slot; do
    nice -n 10 $cxx $flags $sanitize -fsanitize=fuzzer "$root/fuzz/${t}_fuzzer.cpp" $archive_objs \
      -lpng -lz -o "$out/${t}_fuzzer"
  done
  # shellcheck disable=SC2086
  compile $engine_sources
  engine_objs=$objs
  nice -n 10 $cxx $flags -I"$root/tests/support" $sanitize -fsanitize=fuzzer \
    "$root/fuzz/player_fuzzer.cpp" $engine_objs $engine_libs -o "$out/player_fuzzer"
  nice -n 10 $cxx $flags -I"$root/tests/support" $sanitize -fsanitize=fuzzer -DVELM_CONFIG_TARGET \
    "$root/fuzz/player_fuzzer.cpp" $engine_objs $engine_libs -o "$out/config_fuzzer"
}

case "$1" in
  build)
    build
    exit 0
    ;;
  corpus)
    nice -n 10 $cxx $flags "$root/fuzz/make_corpus.cpp" $sources -lpng -lz -o "$out/make_corpus"
    rm -rf "$root/fuzz/corpus"
    "$out/make_corpus" "$root/fuzz/corpus"
    build
    VELM_WRITE_SEEDS="$root/fuzz/corpus/player:$root/fuzz/corpus/config" "$out/player_fuzzer"
    exit 0
    ;;
esac

seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=${*:-$all_targets}
build
for t in $targets; do
  mkdir -p "$out/corpus/$t" "$out/crashes/$t"
  cp -n "$root/fuzz/corpus/$t/"* "$out/corpus/$t/" 2>/dev/null || true
  echo "== $t: $seconds s (log: $out/$t.log)"
  status=0
  nice -n 10 "$out/${t}_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$out/crashes/$t/" "$out/corpus/$t" \
    >"$out/$t.log" 2>&1 || status=$?
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ *DONE" "$out/$t.log" || true
  if [ $status -ne 0 ]; then
    echo "== $t FAILED (exit $status); see $out/$t.log and $out/crashes/$t/"
    exit $status
  fi
done
