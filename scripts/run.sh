#!/usr/bin/env bash
# Sets everything up, builds the program and its folder (not the tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# "stage" builds the program and stages build/program; the tests are built
# later in the same build folder by scripts/test.sh, reusing this work.
scripts/build.sh stage
exec build/program/hcperson
