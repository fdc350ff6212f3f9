#!/bin/sh
# Builds the workbook readers' fuzzer (not part of the normal build) and, with
# "run [seconds]", runs it on the seed workbooks in fuzz/corpus; it ends with
# a non-zero status when the fuzzer finds a crash, a leak or a hang.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${FUZZ_OUT:-$here/../build-fuzz}
pkgs="Qt6Core libzip expat freexl"
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$here/../src" $(pkg-config --cflags $pkgs) \
  "$here/fuzz_xlsx.cpp" "$here/../src/output/xlsxreader.cpp" "$here/../src/output/xlsreader.cpp" \
  $(pkg-config --libs $pkgs) -o "$out/fuzz_xlsx"
echo "built $out/fuzz_xlsx"
if [ "$1" = run ]; then
  # New inputs the fuzzer finds go to a work folder; the seeds stay as they are.
  mkdir -p "$out/corpus"
  cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
  "$out/fuzz_xlsx" -max_total_time="${2:-300}" -rss_limit_mb=2048 -timeout=10 -max_len=262144 \
    -artifact_prefix="$out/" "$out/corpus"
fi
