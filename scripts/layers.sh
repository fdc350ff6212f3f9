#!/usr/bin/env bash
# The include order of src/: a folder includes only its own files and those of
# folders below it, and a file of the widget-free core (HC_CORE_SOURCES and
# HC_START_SOURCES in CMakeLists.txt, each .cpp with its .h) includes only
# core files. Prints every include that breaks this and fails; run by CTest
# (test "layers") and by hand: scripts/layers.sh [source folder].
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# Bottom up. The subsystems between grid and mainwindow in the order they use
# each other: output serves access, reference, records and the rest;
# subrecords build on records; changes and tools on subrecords.
order=(ground data grid output access reference records subrecords changes tools maintenance mainwindow app)

declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

# The core's files as CMakeLists.txt lists them.
declare -A core
while read -r f; do
  core[$f]=1
  h="${f%.cpp}.h"
  [ -f "$h" ] && core[$h]=1
done < <(awk '/^set\(HC_(CORE|START)_SOURCES/ {on=1} on {print} on && /\)/ {on=0}' CMakeLists.txt |
         grep -o 'src/[A-Za-z0-9_/]*\.\(cpp\|h\)')

faults=0
while IFS= read -r file; do
  dir="${file#src/}"; dir="${dir%%/*}"
  from=${rank[$dir]:-}
  if [ -z "$from" ]; then
    echo "$file: folder '$dir' has no place in the order (scripts/layers.sh)"
    faults=$((faults + 1))
    continue
  fi
  while IFS= read -r inc; do
    # "x/y.h" from src/, or a name beside the file
    if [ -f "src/$inc" ]; then target="src/$inc"; elif [ -f "$(dirname "$file")/$inc" ]; then target="$(dirname "$file")/$inc"; else continue; fi
    tdir="${target#src/}"; tdir="${tdir%%/*}"
    to=${rank[$tdir]:-}
    if [ -n "$to" ] && [ "$to" -gt "$from" ]; then
      echo "$file includes $target: $dir is below $tdir"
      faults=$((faults + 1))
    fi
    if [ -n "${core[$file]:-}" ] && [ -z "${core[$target]:-}" ]; then
      echo "$file includes $target: a core file includes a screens' file"
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.cpp' -o -name '*.h' | sort)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the order: ${order[*]}"
  exit 1
fi
echo "includes follow the order: ${order[*]}; the core includes only core files"
