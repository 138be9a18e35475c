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
all_targets="picture archive catalogue persistent slot"
mkdir -p "$out/obj"

sources="$root/src/archive/archive_format.cpp $root/src/archive/catalogue.cpp
  $root/src/archive/picture_decode.cpp $root/src/archive/picture_encode.cpp
  $root/src/archive/png_io.cpp $root/src/archive/resource_archive.cpp
  $root/src/archive/script_archive.cpp $root/src/platform/cp932.cpp
  $root/src/platform/files.cpp $root/src/savedata/save_format.cpp
  $root/src/savedata/durable_file.cpp"
flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -I$root/src -I$root/tests"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"

build() {
  objs=""
  for src in $sources; do
    obj="$out/obj/$(basename "$src" .cpp).o"
    if [ ! -e "$obj" ] || [ "$src" -nt "$obj" ]; then
      nice -n 10 $cxx $flags $sanitize -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
    fi
    objs="$objs $obj"
  done
  for t in $all_targets; do
    nice -n 10 $cxx $flags $sanitize -fsanitize=fuzzer "$root/fuzz/${t}_fuzzer.cpp" $objs \
      -lpng -lz -o "$out/${t}_fuzzer"
  done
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
  nice -n 10 "$out/${t}_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/crashes/$t/" "$out/corpus/$t" \
    >"$out/$t.log" 2>&1 || status=$?
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ *DONE" "$out/$t.log" || true
  if [ $status -ne 0 ]; then
    echo "== $t FAILED (exit $status); see $out/$t.log and $out/crashes/$t/"
    exit $status
  fi
done
