#!/usr/bin/env bash
# Configures and builds into build/. Arguments starting with "-" go to the
# configure step; other arguments name the targets to build (none: all).
set -euo pipefail
cd "$(dirname "$0")/.."
config=()
targets=()
for a in "$@"; do
  case "$a" in
    -*) config+=("$a") ;;
    *) targets+=(--target "$a") ;;
  esac
done
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${config[@]}" >/dev/null
cmake --build build -j"$(nproc)" "${targets[@]}"
