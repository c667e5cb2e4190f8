#!/usr/bin/env bash
# Counts the instructions of one whole run of longadd (start-up, dialogue,
# addition, exit) on two numbers of 99 nines with valgrind's callgrind, next
# to bc doing the same sum. Counts repeat exactly, unlike times on a busy
# machine. Both run with the same small, fixed environment.
#
#   bench/instructions.sh [PROGRAM] [--check]
#
# With --check it fails when a run costs more than 150,000 instructions or
# more than a fifth of bc's.
set -euo pipefail

program=build/release/longadd
check=no
for argument in "$@"; do
  case "$argument" in
    --check) check=yes ;;
    *) program=$argument ;;
  esac
done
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

longadd=$(count "$work/longadd.in" "$program")
grep -qx "     1$(printf '9%.0s' $(seq 98))8" "$work/output" || { echo "instructions.sh: longadd gave a wrong sum" >&2; exit 1; }
bc=$(count "$work/bc.in" bc -q)
ratio=$(awk -v a="$longadd" -v b="$bc" 'BEGIN { printf "%.3f", a / b }')

printf 'longadd  %9d instructions\n' "$longadd"
printf 'bc       %9d instructions\n' "$bc"
printf 'ratio    %9s\n' "$ratio"

if [ "$check" = yes ]; then
  awk -v a="$longadd" -v b="$bc" 'BEGIN { exit !(a <= 150000 && a * 5 <= b) }' ||
    { echo "instructions.sh: over 150,000 instructions or a fifth of bc's" >&2; exit 1; }
fi
