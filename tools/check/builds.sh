# What the suites build, each made once in a run, whichever suite asks
# first: `needs STEP...` runs make_STEP for each step not made yet. Sourced
# by ./check.

# Where the long suites run beside the rest (can_run_beside, in beside.sh),
# every configure, build and pack of a run yields to the tests running
# beside it: a compiler can wait, a test that times a 30 ms pause or a
# console's answer cannot. On fewer cores it runs as usual: a build at low
# priority would only lose out to whatever else the machine runs. The
# suites call cmake and cpack as usual.
yielding() {
  if can_run_beside windows; then
    nice -n 10 "$@"  # nice runs the program, not a function of that name
  else
    command "$@"
  fi
}
cmake() { yielding cmake "$@"; }
cpack() { yielding cpack "$@"; }

declare -A made=()
needs() {
  local step
  for step in "$@"; do
    [ -z "${made[$step]:-}" ] || continue
    # Made by a suite running beside: wait for it.
    if [ -n "${made_beside[$step]:-}" ] && [ -n "${side_pid[${made_beside[$step]}]:-}" ]; then
      collect_beside "${made_beside[$step]}"
      continue
    fi
    "make_$step"
    made[$step]=1
  done
}
# Every build a suite runs has its tests on, whatever a build folder's cache
# was left with: a build without them would rerun old test programs.
make_release_build() { cmake --preset release -DLONGADD_TESTS=ON && cmake --build --preset release; }
# The static program on musl, as the .tar.gz ships it, with the program's tests.
make_static_build() { cmake --preset static -DLONGADD_TESTS=ON && cmake --build --preset static; }
make_bench_build() { cmake --preset bench && cmake --build --preset bench; }
make_bench_static_build() {
  cmake --preset bench-static >/dev/null
  cmake --build --preset bench-static --target instruction_floor >/dev/null
}
make_bench_deb_build() {
  cmake --preset bench-deb >/dev/null
  cmake --build --preset bench-deb --target instruction_floor >/dev/null
}
make_wine() {
  # winemenubuilder, which each shortcut starts, would write menu entries
  # into $HOME and could still hold a file open when the next step runs.
  export WINEDEBUG=-all WINEPREFIX="$PWD/build/wine" WINEDLLOVERRIDES=winemenubuilder.exe=d
  # One persistent wineserver for the many short wine runs, and wine's own
  # services started here, so that they hold no test's output pipe open.
  mkdir -p "$WINEPREFIX"
  made_prefix=$WINEPREFIX
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
}
make_windows_build() {
  needs wine
  cmake --preset windows -DLONGADD_TESTS=ON
  cmake --build --preset windows
}
make_linux_packages() {
  needs static_build
  rm -rf build/static/packages build/install
  (cd build/static && cpack >/dev/null)
  DESTDIR="$PWD/build/install" cmake --install build/static --strip --prefix / >/dev/null
}
make_deb() {
  rm -rf build/deb
  cmake --workflow --preset deb >/dev/null
}
# The .rpm, from the .deb's build.
make_rpm() {
  needs deb
  cpack --preset rpm >/dev/null
}
make_windows_packages() {
  needs windows_build
  rm -rf build/windows/packages
  (cd build/windows && cpack >/dev/null)
}
