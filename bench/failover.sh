#!/usr/bin/env bash
# Failover of the three-node cluster as hcperson-cluster sets it up: three
# program folders on loopback, one node frozen (SIGSTOP: a computer switched
# off, its connections left open; a killed process's connections would be
# closed at once on loopback and tell the others) while a workstation saves
# through another; the time from the freeze until that save is committed,
# each round with another node, which is then killed and started again.
# Floor: the same save with all three running.
# Usage: bench/failover.sh <build dir> [rounds]
set -euo pipefail
build=$(realpath "${1:?build dir}")
rounds=${2:-5}
tool="$build/program/hcperson-cluster"
work=$(mktemp -d)
trap 'for i in 1 2 3; do "$tool" stop "$work/node$i" >/dev/null 2>&1 || true; done; rm -rf "$work"' EXIT
port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
declare -a sql gcomm
members=()
for i in 1 2 3; do
  sql[$i]=$(port); gcomm[$i]=$(port); members+=("127.0.0.1:${gcomm[$i]}")
done
for i in 1 2 3; do
  mkdir -p "$work/node$i/mysql"
  cp "$(dirname "$0")/../dist/mysql/my.ini" "$work/node$i/mysql/"
  "$tool" setup --node 127.0.0.1 --members "$(IFS=,; echo "${members[*]}")" --port "${sql[$i]}" \
    --gcomm-port "${gcomm[$i]}" --ist-port "$(port)" --sst-port "$(port)" "$work/node$i" >/dev/null
done
"$tool" found "$work/node1" >/dev/null
for i in 2 3; do "$tool" join --key "$work/node1/mysql/tls/network.key" "$work/node$i" >/dev/null; done
sock() { sed -n 's/^socket=//p' "$work/node$1/mysql/my.ini" | tr -d '\r' | head -1; }
client() { mariadb --protocol=socket --socket="$(sock "$1")" -u"$(id -un)" -N -B "${@:2}"; }
client 1 -e "create table if not exists persondata41.bench_failover (id int auto_increment primary key, v int)"
save() { client "$1" -e "insert into persondata41.bench_failover (v) values (1)"; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

t=$(date +%s%N); save 2; floor=$(ms "$t")
echo "save, all three running: $floor ms"
for r in $(seq 1 "$rounds"); do
  victim=$(( (r - 1) % 3 + 1 )); via=$(( victim % 3 + 1 ))
  pid=$(cat "$work/node$victim/mysql/mysqld.pid")
  kill -STOP "$pid"
  t=$(date +%s%N); save "$via"; took=$(ms "$t")
  echo "round $r: node $victim switched off, save through node $via committed after $took ms"
  kill -KILL "$pid"; kill -CONT "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  "$tool" start "$work/node$victim" >/dev/null
done
