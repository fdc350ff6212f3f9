#!/usr/bin/env bash
# Time from starting the program to its main window, with an initialised data
# directory and a settings file present. Needs Xvfb and xdotool.
# Usage: bench/startup_time.sh [program folder] [runs]
set -euo pipefail
prog=${1:-build/program}
runs=${2:-3}
command -v xdotool >/dev/null || { echo "xdotool is needed" >&2; exit 1; }
export DISPLAY=:97
Xvfb :97 -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
[ -f "$prog/Dedaduruzove.ini" ] || { echo "run the program once and save the connection settings first" >&2; exit 1; }
for i in $(seq 1 "$runs"); do
  start=$(date +%s.%N)
  "$prog/hcperson" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --name '衡川人事档案管理系统  V4.1' >/dev/null 2>&1; do sleep 0.05; done
  end=$(date +%s.%N)
  echo "run $i: $(echo "$end - $start" | bc) s to the main window"
  kill -TERM $pid; wait $pid 2>/dev/null || true
  sleep 2
done
