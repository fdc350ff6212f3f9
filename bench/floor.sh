#!/usr/bin/env bash
# The floor: the same statements as bench_mainlist, timed with the mariadb
# client against a private server filled by bench_datagen.
# Usage: bench/floor.sh <build dir> [employees]
set -euo pipefail
build=${1:?build dir}
n=${2:-10000}
coproc GEN { QT_QPA_PLATFORM=offscreen "$build/bench/bench_datagen" "$n"; }
read -r port sock <&"${GEN[0]}"
run() {
  local label=$1 sql=$2 start end
  start=$(date +%s%N)
  for i in 1 2 3; do
    mariadb --protocol=tcp -h 127.0.0.1 -P "$port" -uroot persondata41 -N -B -e "$sql" >/dev/null
  done
  end=$(date +%s%N)
  printf '%-28s %8.1f ms\n' "$label" "$(echo "($end - $start) / 3000000" | bc -l)"
}
echo "employees: $n"
run "main list" "select * from baseinfo where sflz=0 order by id"
run "tree: department" "select * from baseinfo where Department like '%生产部/一车间%' and sflz=0 order by id"
run "tree: dictionary" "select * from baseinfo where Technical='工程师' and sflz=0 order by id"
run "start-up counts" "select count(BID) from baseinfo where (date_format(BirthDate,'%m-%d') between '12-25' and '12-31' or date_format(BirthDate,'%m-%d') between '01-01' and '01-04') and sflz=0; select count(*) from ldht where End3 between curdate() and curdate()+interval 30 day; select count(*) from qingjia where (Xjrq between curdate() and curdate()+interval 7 day) and (zt='未销假')"
echo >&"${GEN[1]}"
wait "$GEN_PID" 2>/dev/null || true
