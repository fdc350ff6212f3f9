#!/usr/bin/env bash
# Takes the manual's pictures anew from the program itself: builds hcshots
# (the program's library and a test database server, no test) and writes
# dist/help/images/*.png. Run after a screen changes, look at the pictures,
# commit them; the build copies them into the program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh hcshots
out=dist/help/images
rm -rf "$out.new"
QT_QPA_PLATFORM=offscreen build/tests/hcshots "$out.new"
rm -rf "$out"
mv "$out.new" "$out"
ls "$out" | wc -l | xargs echo "pictures in $out:"
