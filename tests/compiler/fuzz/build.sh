#!/bin/sh
# Builds the compiler's libFuzzer target with clang, ASan and UBSan:
#   tests/compiler/fuzz/build.sh OUT_DIR
# then run for example: OUT_DIR/compile_fuzzer -max_total_time=600 CORPUS_DIR
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-/tmp/velm-compile-fuzz}
mkdir -p "$out"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" \
  "$root/tests/compiler/fuzz/compile_fuzzer.cpp" \
  "$root"/src/script/compiler/*.cpp \
  "$root/src/archive/script_archive.cpp" "$root/src/archive/archive_format.cpp" \
  "$root/src/platform/cp932.cpp" "$root/src/platform/files.cpp" \
  "$root/src/script/interpreter/line_fields.cpp" \
  -o "$out/compile_fuzzer"
echo "$out/compile_fuzzer"
