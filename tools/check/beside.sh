# Suites that run beside the ones after them, where the machine has the
# cores: those that spend a set time whatever the machine (the stress, the
# fuzzer) and those that mostly wait on wine or qemu. Sourced by ./check,
# after its side_table and made_beside.

side_names=()
declare -A side_pid=() side_log=() side_cores=() side_first=()
for row in "${side_table[@]}"; do
  read -r name cores first <<<"$row"
  side_cores[$name]=$cores
  side_first[$name]=${first#-}
done

can_run_beside() {
  [ -n "${side_cores[$1]:-}" ] && (($(nproc) >= side_cores[$1]))
}
start_beside() {
  local name=$1
  [ -z "${side_first[$name]}" ] || needs ${side_first[$name]}
  side_log[$name]=$work/$name.log
  # Its own clean-up only: the wineserver is the main run's to end. It
  # times itself, from its start to its own end.
  (
    made_prefix=
    trap cleanup EXIT
    started=$SECONDS
    "suite_${name//-/_}"
    echo "== $name: done in $((SECONDS - started)) s, beside the others"
  ) >"${side_log[$name]}" 2>&1 &
  side_pid[$name]=$!
  side_names+=("$name")
  echo "== $name: runs beside the suites that follow"
}
# Waits for a suite running beside, shows its log, and ends the check if it
# failed; what it made is made from then on.
collect_beside() {
  local name=$1 status=0 step
  [ -n "${side_pid[$name]:-}" ] || return 0
  wait "${side_pid[$name]}" || status=$?
  unset "side_pid[$name]"
  echo "== $name, which ran beside the others:"
  cat "${side_log[$name]}"
  if ((status)); then
    current_suite=$name
    exit 1
  fi
  for step in "${!made_beside[@]}"; do
    [ "${made_beside[$step]}" != "$name" ] || made[$step]=1
  done
}
collect_all_beside() {
  local name
  for name in "${side_names[@]}"; do
    collect_beside "$name"
  done
}
# A check that ends early ends what runs beside it too: each suite's whole
# tree of processes, the deepest first, as a parent killed first (ctest)
# would leave its children running on.
end_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do
    end_tree "$child"
  done
  kill -TERM "$1" 2>/dev/null || true
}
end_beside() {
  local pid
  for pid in "${side_pid[@]}"; do
    end_tree "$pid"
  done
  wait 2>/dev/null || true
}
