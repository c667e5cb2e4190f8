#!/usr/bin/env bash
# Counts the instructions of one whole run of longadd (start-up, dialogue,
# addition, exit) on two numbers of 99 nines with valgrind's callgrind, next
# to the floor (bench/instruction_floor.cpp: the same dialogue at its
# plainest) and bc doing the same sum. Counts repeat exactly, unlike times on
# a busy machine. All run with the same small, fixed environment.
#
#   bench/instructions.sh [PROGRAM [FLOOR]] [--check | --check-ratio]
#
# With --check-ratio it fails when a run costs more than 1.25 times the
# floor's, which must be linked as PROGRAM is. --check, for the static build,
# also fails over 150,000 instructions or over a fifth of bc's: a dynamic
# build spends most of that budget in the dynamic loader before main.
set -euo pipefail

programs=()
check=no
for argument in "$@"; do
  case "$argument" in
    --check) check=all ;;
    --check-ratio) check=ratio ;;
    *) programs+=("$argument") ;;
  esac
done
program=${programs[0]:-build/release/longadd}
floor_program=${programs[1]:-build/bench/bench/instruction_floor}
for tool in valgrind bc; do
  command -v "$tool" >/dev/null || { echo "instructions.sh: needs $tool (apt-get install $tool)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nines=$(printf '9%.0s' $(seq 99))
printf '%s\n%s\n' "$nines" "$nines" >"$work/longadd.in"
printf '%s+%s\n' "$nines" "$nines" >"$work/bc.in"

# Instructions of one run of the command, with standard input from $1.
count() {
  local input=$1
  shift
  env -i PATH=/usr/bin:/bin setsid valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    --log-file="$work/valgrind.log" "$@" <"$input" >"$work/output"
  sed -n 's/.*Collected : *//p' "$work/valgrind.log"
}

sum="     1$(printf '9%.0s' $(seq 98))8"
longadd=$(count "$work/longadd.in" "$program")
grep -qx "$sum" "$work/output" || { echo "instructions.sh: longadd gave a wrong sum" >&2; exit 1; }
floor=$(count "$work/longadd.in" "$floor_program")
grep -qx "$sum" "$work/output" || { echo "instructions.sh: the floor gave a wrong sum" >&2; exit 1; }
bc=$(count "$work/bc.in" bc -q)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

printf 'longadd  %9d instructions\n' "$longadd"
printf 'floor    %9d instructions   longadd / floor %s\n' "$floor" "$(ratio "$longadd" "$floor")"
printf 'bc       %9d instructions   longadd / bc    %s\n' "$bc" "$(ratio "$longadd" "$bc")"

if [ "$check" != no ]; then
  awk -v a="$longadd" -v f="$floor" 'BEGIN { exit !(a * 4 <= f * 5) }' ||
    { echo "instructions.sh: over 1.25 times the floor" >&2; exit 1; }
fi
if [ "$check" = all ]; then
  awk -v a="$longadd" -v b="$bc" 'BEGIN { exit !(a <= 150000 && a * 5 <= b) }' ||
    { echo "instructions.sh: over 150,000 instructions or a fifth of bc's" >&2; exit 1; }
fi
