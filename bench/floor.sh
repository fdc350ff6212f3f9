#!/usr/bin/env bash
# The floor: the statements of bench_mainlist and bench_records, timed with
# the mariadb client against a private server filled by bench_datagen.
# Usage: bench/floor.sh <build dir> [employees]
# Times are per operation, measured inside one client session: from a
# statement before the first operation to one after the last, so the client's
# start and connection are not counted, while every round trip, transfer and
# the client's reading of each result are.
set -euo pipefail
build=${1:?build dir}
n=${2:-10000}
coproc GEN { QT_QPA_PLATFORM=offscreen "$build/bench/bench_datagen" "$n"; }
read -r port sock <&"${GEN[0]}"
# Through the socket as this account, the way the program connects in local mode.
client() { mariadb --protocol=socket --socket="$sock" -u"$(id -un)" persondata41 -N -B "$@"; }

# Runs the script on stdin in one session; prints the microseconds it took.
timed() {
  { echo "set @t0=now(6);"; cat; echo "select timestampdiff(microsecond, @t0, now(6));"; } | client | tail -1
}

report() {  # label, operations, microseconds of each round...
  local label=$1 ops=$2
  shift 2
  local mid
  mid=$(printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p")
  printf '%-28s %9.2f ms\n' "$label" "$(echo "$mid / $ops / 1000" | bc -l)"
}

# A list statement in 3 sessions of its own; the median.
run() {
  local label=$1 sql=$2 times=() i
  for i in 1 2 3; do times+=("$(timed <<<"$sql;")"); done
  report "$label" 1 "${times[@]}"
}

# 3 rounds of `reps` operations, each round in one session; the median round.
# $2 is a function printing operation number $1 (unique over the rounds).
many() {
  local label=$1 gen=$2 reps=$3 times=() r i
  for r in 0 1 2; do
    times+=("$(for ((i = r * reps + 1; i <= (r + 1) * reps; i++)); do "$gen" "$i"; done | timed)")
  done
  report "$label" "$reps" "${times[@]}"
}

echo "employees: $n"
run "main list" "select * from baseinfo where sflz=0 order by id"
run "tree: department" "select * from baseinfo where Department like '%生产部/一车间%' and sflz=0 order by id"
run "tree: dictionary" "select * from baseinfo where Technical='工程师' and sflz=0 order by id"
run "start-up counts" "select count(BID) from baseinfo where (date_format(BirthDate,'%m-%d') between '12-25' and '12-31' or date_format(BirthDate,'%m-%d') between '01-01' and '01-04') and sflz=0; select count(*) from ldht where End3 between curdate() and curdate()+interval 30 day; select count(*) from qingjia where (Xjrq between curdate() and curdate()+interval 7 day) and (zt='未销假')"

# --- the record screens (bench_records) --------------------------------------
client -e "update baseset set isadd=1, id_length=6"

propose() {
  echo "select isadd, id_length from baseset order by id limit 1;"
  echo "select BID from baseinfo where sflz=0 order by id desc limit 1;"
}
many "number proposal" propose 50

# The same columns and values as recordValues() in bench_records.cpp.
colv=(Name "'王建国'" Sex "'男'" BirthDate "'1985-06-15'" Nation "'汉族'" Polity "'群众'" Marriage "'已婚'"
      Literacy "'本科'" Department "'生产部/一车间/甲班'" Technical "'工程师'" WorkType "'技术工'"
      JobDate "'2007-07-01'" EmployDate "'2010-03-01'" gl 17 bdwgl 14 hkgk "'否'" Mobile "'13912345678'"
      CodeID "'110101198506150011'" Address "'某省某市某区某路1号'" regdate "'2024-01-02'" reguser "'管理员'"
      grjl "'2003年至2007年就读于某大学。'" gzjl "'2007年参加工作。'" p_type NULL photo NULL)
cols=BID vals_rest="" sets_rest=""
for ((k = 0; k < ${#colv[@]}; k += 2)); do
  cols+=",${colv[k]}"; vals_rest+=",${colv[k+1]}"; sets_rest+=",${colv[k]}=${colv[k+1]}"
done
vals() { echo "'$1'$vals_rest"; }
save() {
  local bid
  bid=$(printf 'F%05d' "$1")
  echo "select count(*) as PerCount from baseinfo where BID='$bid' and sflz=0 and id<>-1;"
  echo "begin; insert into baseinfo ($cols) values ($(vals "$bid")); commit;"
}
many "save new record" save 20

read -r cid cbid < <(client -e "select id, BID from baseinfo where sflz=0 order by id limit 1 offset $((n / 2))")
change() {
  local from=$cbid to=C$cbid t
  if (( $1 % 2 == 0 )); then from=C$cbid; to=$cbid; fi
  echo "select count(*) as PerCount from baseinfo where BID='$to' and sflz=0 and id<>$cid;"
  echo "begin;"
  for t in dfgl fzda gangwei gongshang gongzi ldht lzda peixun personchang qingjia zhengjian; do
    echo "update $t set BID='$to' where BID='$from';"
  done
  echo "update baseinfo set BID='$to'$sets_rest where id=$cid;"
  echo "commit;"
}
many "number change + cascade" change 20

run "quick search: name" "select * from baseinfo where Name like '%王伟%' and sflz=0 order by id"
run "quick search: birth date" "select * from baseinfo where (BirthDate between '1975-01-01' and '1975-12-31') and sflz=0 order by id"
run "advanced search" "select * from baseinfo where Sex like '%男%' and Department like '%生产部%' and Technical like '%工程师%' and (BirthDate between '1970-01-01' and '1989-12-31') and sflz=0 order by id"

# Deleting 100 records, 3 rounds, each the next 100 after id n/3; the median.
del_times=()
for round in 1 2 3; do
  mapfile -t keys < <(client -e "select id, BID from baseinfo where sflz=0 and id>$((n / 3)) order by id limit 100")
  script=$(
    for k in "${keys[@]}"; do read -r id bid <<<"$k"; echo "select count(*) as yg_count from baseinfo where id=$id and BID='$bid';"; done
    echo "begin;"
    for k in "${keys[@]}"; do read -r id bid <<<"$k"; echo "delete from baseinfo where id=$id and BID='$bid';"; done
    for k in "${keys[@]}"; do
      read -r id bid <<<"$k"
      echo "select count(*) from baseinfo where BID='$bid';"
      for t in dfgl fzda gangwei gongshang gongzi ldht lzda peixun personchang qingjia zhengjian; do
        echo "delete from $t where BID='$bid';"
      done
    done
    echo "commit;"
  )
  del_times+=("$(timed <<<"$script")")
done
report "delete 100 records" 1 "${del_times[@]}"

echo >&"${GEN[1]}"
wait "$GEN_PID" 2>/dev/null || true
