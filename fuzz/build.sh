#!/bin/sh
# Builds the .xlsx reader fuzzer (not part of the normal build) and, with
# "run [seconds]", runs it on the seed workbooks in fuzz/corpus.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${FUZZ_OUT:-$here/../build-fuzz}
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
  -I"$here/../src" $(pkg-config --cflags Qt6Core libzip) \
  "$here/fuzz_xlsx.cpp" "$here/../src/output/xlsxreader.cpp" \
  $(pkg-config --libs Qt6Core libzip) -o "$out/fuzz_xlsx"
echo "built $out/fuzz_xlsx"
if [ "$1" = run ]; then
  mkdir -p "$out/corpus"
  cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
  "$out/fuzz_xlsx" -max_total_time="${2:-300}" -rss_limit_mb=2048 -timeout=10 -max_len=262144 "$out/corpus"
fi
