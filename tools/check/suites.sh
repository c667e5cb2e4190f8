# The suites, each a function suite_NAME that builds what it needs and
# checks it; ./check's table says what each needs installed. Sourced by
# ./check.

# ctest, keeping a record of its cases, from which the closing line counts
# the skipped ones.
run_ctest() { ctest "$@" --output-junit "$(mktemp -p "$work" ctest-XXXXXX.xml)"; }

suite_release() {
  needs release_build
  run_ctest --preset release
  # The C++ of the program, the installer's helper and the test kit, as .clang-format has it.
  git ls-files -z -- 'src/*.cpp' 'src/*.h' 'packaging/*.cpp' 'packaging/*.h' 'testkit/*.cpp' 'testkit/*.h' |
    xargs -0 clang-format-14 --dry-run -Werror
  echo "ok: the C++ of src/, packaging/ and testkit/ is formatted as .clang-format says"
}
suite_static() {
  needs static_build
  run_ctest --preset static
}
suite_bare() {
  rm -rf build/bare
  cmake --preset release -B build/bare -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON | grep 'Tests left out'
  cmake --build build/bare --target longadd
}
suite_stress() {
  needs static_build
  python3 tests/terminal/key_wait_stress.py build/static/longadd --seconds 60
}
suite_homepage() {
  rm -rf build/semicolon
  local address='https://example.org/a;b?q=??=&r=??(x??)'
  cmake --preset release -B build/semicolon "-DLONGADD_HOMEPAGE=$address" -DLONGADD_TESTS=ON >/dev/null
  cmake --build build/semicolon
  python3 tests/program/end_to_end.py --homepage-file build/semicolon/src/homepage.txt build/semicolon/longadd
  run_ctest --test-dir build/semicolon --output-on-failure
  grep -qxF "$address" build/semicolon/src/homepage.txt
  grep -qxF ".UR $address" build/semicolon/packaging/longadd.1  # where the man page says bugs go
}
suite_bench() {
  needs bench_build
}
# The static program as shipped, on musl, against its floor; and the glibc
# one beside it, against a floor on glibc.
suite_instructions() {
  needs static_build bench_static_build release_build bench_build
  bench/instructions.sh build/static/longadd build/bench-static/bench/instruction_floor --check
  bench/instructions.sh build/release/longadd build/bench/bench/instruction_floor --check
}
suite_sanitize() {
  cmake --preset sanitize -DLONGADD_TESTS=ON
  cmake --build --preset sanitize
  run_ctest --preset sanitize
}
suite_fuzz() {
  cmake --preset fuzz
  cmake --build --preset fuzz
  fuzz_work=$(mktemp -d)
  mkdir "$fuzz_work/corpus"
  # A finding stops the check; its input lands in build/fuzz/ and belongs in fuzz/regressions/.
  if ! build/fuzz/fuzz/dialogue_fuzz -max_total_time=60 -timeout=10 -print_final_stats=1 \
       -artifact_prefix=build/fuzz/ "$fuzz_work/corpus" fuzz/corpus >"$fuzz_work/log" 2>&1; then
    tail -n 40 "$fuzz_work/log"
    echo "check: the fuzzer found a fault" >&2
    exit 1
  fi
  grep -E '^(Done|stat::(number_of_executed_units|new_units_added))' "$fuzz_work/log"
  rm -rf "$fuzz_work"
  fuzz_work=
}
suite_windows() {
  needs windows_build
  # Three at a time: the installer's two tests beside those in build/wine,
  # which take it one at a time. The installer's test runs its cases side
  # by side.
  run_ctest --preset windows
}
suite_linux_packages() {
  needs linux_packages release_build
  python3 tests/packages/readme_install_commands.py README.md build/static/packages build/release
}
# A .deb made in BUILD, for Debian's ARCHITECTURE, through Debian's own
# checks: lintian, then hardening-check on its longadd, unpacked into
# BUILD/unpacked. --allow-root: CI runs as root. Info tags are shown; an
# error or warning fails. Debian 12's own start files (crt1.o) carry no CET
# or BTI marks, so no program linked on it can pass the control-flow check;
# the rest must pass. For stack clash it says "unknown", finding no probe
# (on ARM its host objdump cannot read the code at all), which passes.
debian_checks() {
  local build=$1 architecture=$2 deb
  deb=$(echo "$build/packages/longadd_"*"_$architecture.deb")
  lintian --allow-root --no-override --pedantic --fail-on error,warning --display-info "$deb"
  rm -rf "$build/unpacked"
  dpkg-deb -x "$deb" "$build/unpacked"
  hardening-check --nocfprotection "$build/unpacked/usr/bin/longadd" \
    2> >(grep -v "can't disassemble for architecture" >&2)
}
suite_deb() {
  needs deb
  python3 tests/program/end_to_end.py --homepage-file build/deb/src/homepage.txt build/deb/longadd
  debian_checks build/deb "$(dpkg --print-architecture)"
}
# An .rpm made in BUILD: rpmlint with Fedora's settings where its own
# differ (packaging/rpmlint.toml), any message failing; then installed into
# a scratch root, run there through EMULATOR (none for this machine's) and
# erased.
rpm_checks() {
  local build=$1 emulator=${2:-}
  rpmlint --strict -c packaging/rpmlint.toml "$build/packages/"*.rpm
  python3 tests/packages/rpm_install.py --emulator "$emulator" --homepage-file "$build/src/homepage.txt" \
          "$build/packages/"*.rpm
}
suite_rpm() {
  needs rpm
  rpm_checks build/deb
}
suite_deb_instructions() {
  needs deb bench_deb_build
  bench/instructions.sh build/deb/longadd build/bench-deb/bench/instruction_floor --check-ratio
}
suite_windows_packages() {
  needs windows_packages
  # A build folder given another banner address later: the links that follow
  # it (README.txt's "Tell us at") follow it too.
  rm -rf build/homepage-links
  cmake --preset windows -B build/homepage-links -DLONGADD_TESTS=OFF >/dev/null
  cmake --preset windows -B build/homepage-links -DLONGADD_HOMEPAGE=https://example.org/moved >/dev/null
  grep -q "Tell us at https://example.org/moved " build/homepage-links/packaging/windows/README.txt
  echo "ok: a build folder given another banner address takes it for the links that follow it"
}
suite_contents() {
  needs linux_packages deb rpm windows_packages
  python3 tests/packages/package_contents.py --tgz build/static/packages --deb build/deb/packages \
          --rpm build/deb/packages --zip build/windows/packages --install build/install --readme README.md
}
# An ARM machine's static build, its suite and a shorter stress under the
# emulator given, and its .tar.gz.
arm_static_build() {
  local machine=$1 emulator=$2
  cmake --preset "$machine" -DLONGADD_TESTS=ON
  cmake --build --preset "$machine"
  run_ctest --preset "$machine"
  rm -rf "build/$machine/packages"
  (cd "build/$machine" && cpack >/dev/null)
  python3 tests/terminal/key_wait_stress.py "build/$machine/longadd" --emulator "$emulator" --seconds 15
}
# One ARM machine with a .deb: its static build as above, then the .deb and
# Debian's checks; arm64 has an .rpm too, from the same build.
arm_machine() {
  local row=$1 machine triplet qemu uname_machine emulator
  read -r machine triplet qemu uname_machine <<<"$row"
  emulator="$qemu -L /usr/$triplet"
  echo "check: $machine, the static build and its suite under $qemu"
  arm_static_build "$machine" "$emulator"
  echo "check: $machine, the .deb, and the unit tests in its build"
  rm -rf "build/deb-$machine"
  # The static build, on musl, has no C++ library for GoogleTest: the
  # unit tests of this machine run in the .deb's, on glibc.
  cmake --preset "deb-$machine" -DLONGADD_TESTS=ON >/dev/null
  cmake --build --preset "deb-$machine" >/dev/null
  run_ctest --test-dir "build/deb-$machine" --output-on-failure --no-tests=error -L unit
  cpack --preset "deb-$machine" >/dev/null
  local rpm_folder=()
  if [ "$machine" = arm64 ]; then
    cpack --preset "rpm-$machine" >/dev/null
    rpm_folder=(--rpm "build/deb-$machine/packages")
  fi
  python3 tests/program/end_to_end.py --emulator "$emulator" --homepage-file "build/deb-$machine/src/homepage.txt" \
          "build/deb-$machine/longadd"
  python3 tests/packages/package_contents.py --machine "$uname_machine" --tgz "build/$machine/packages" \
          --deb "build/deb-$machine/packages" "${rpm_folder[@]}" --readme README.md
  debian_checks "build/deb-$machine" "$machine"
  if [ "$machine" = armhf ]; then
    # Large-file support, which lintian looks for on a 32-bit system: no
    # file call without its 64-bit offsets.
    local unlarge
    unlarge=$("$triplet-objdump" -T "build/deb-$machine/unpacked/usr/bin/longadd" | awk '/\*UND\*/ {print $NF}' |
              grep -xE 'open|openat|fopen|fcntl|lseek|stat|fstat|lstat|ftruncate|mmap|pread|pwrite|readdir' || true)
    if [ -n "$unlarge" ]; then
      echo "check: the armhf longadd calls without large-file support:" $unlarge >&2
      exit 1
    fi
    echo "ok: armhf large-file support: no file call without 64-bit offsets"
    # The static program needs only VFPv3-D16, as its attributes say: run
    # on a core with no NEON.
    python3 tests/program/end_to_end.py --emulator "$qemu -cpu cortex-r5f" --homepage-file \
            "build/$machine/src/homepage.txt" "build/$machine/longadd"
    echo "ok: the static armv7l longadd runs on a core with VFPv3-D16 and no NEON (qemu's cortex-r5f)"
  fi
  if [ "$machine" = arm64 ]; then
    echo "check: $machine, the .rpm"
    rpm_checks "build/deb-$machine" "$emulator"
    # -mbranch-protection=standard: return addresses signed and checked.
    # Debian 12's start files carry no BTI mark, so the ELF note is absent.
    if ! "$triplet-objdump" -d "build/deb-$machine/unpacked/usr/bin/longadd" | grep paciasp >/dev/null; then
      echo "check: the arm64 longadd signs no return address (-mbranch-protection)" >&2
      exit 1
    fi
    echo "ok: arm64 branch protection: return addresses signed (paciasp)"
  fi
}
# The Raspberry Pi 1 and Zero: the armel build, static, its suite and a
# shorter stress under qemu-user on their own core, and its .tar.gz.
arm_static_machine() {
  local machine triplet qemu uname_machine cpu emulator
  read -r machine triplet qemu uname_machine cpu <<<"$1"
  emulator="$qemu -cpu $cpu -L /usr/$triplet"
  echo "check: $machine, the static build and its suite under $qemu on an $cpu"
  arm_static_build "$machine" "$emulator"
  python3 tests/packages/package_contents.py --machine "$uname_machine" --tgz "build/$machine/packages"
}
# Each machine is a build folder of its own: side by side where the arm
# suite itself runs beside the others, each into a log shown once it has
# ended.
suite_arm() {
  local row name pids=() logs=() failed=0 at
  for row in "${arm_machines[@]}" "${arm_static_machines[@]}"; do
    name=${row%% *}
    if [[ " ${arm_static_machines[*]} " == *" $row "* ]]; then
      set -- arm_static_machine "$row"
    else
      set -- arm_machine "$row"
    fi
    if can_run_beside arm; then
      logs+=("$work/arm-$name.log")
      ("$@") >"$work/arm-$name.log" 2>&1 &
      pids+=($!)
    else
      "$@"
    fi
  done
  for at in "${!pids[@]}"; do
    wait "${pids[$at]}" || failed=1
    cat "${logs[$at]}"
  done
  ((failed == 0))
}
suite_signing() {
  needs wine windows_packages
  rm -rf build/windows-signed build/windows-signed-refused
  python3 tests/packages/signed_packages.py "$PWD" "$PWD/build/windows-signed" build/windows/packages wine
}
suite_reproducible() {
  # Builds alone, three at once and ./release: yielding as the other builds do.
  yielding python3 tests/packages/reproducible_packages.py "$PWD" "$PWD/build/reproducible"
}
suite_figures() {
  needs static_build bench_static_build release_build bench_build linux_packages deb rpm bench_deb_build \
        windows_packages
  python3 tests/packages/readme_figures.py README.md build/windows/packages build/static/packages \
          build/deb/packages build/static/longadd build/bench-static/bench/instruction_floor \
          build/release/longadd build/bench/bench/instruction_floor \
          build/deb/longadd build/bench-deb/bench/instruction_floor
}
# One case of the self suite: "ok: NAME" when CONDITION held (0), else its
# run's log and "FAILED: NAME". Counts into passed and failed.
self_outcome() {
  local condition=$1 name=$2
  if ((condition == 0)); then
    echo "ok: $name"
    passed=$((passed + 1))
  else
    cat "$work/self.log"
    echo "FAILED: $name"
    failed=$((failed + 1))
  fi
}
suite_self() {
  needs release_build
  local prefix passed=0 failed=0 status held stand_ins
  # A prefix of the user's own, exported, with a wineserver that lasts, as
  # CONTRIBUTING tells one to start: a suite that uses no wine, and one
  # that does, must leave that server running.
  prefix=$(mktemp -d)
  WINEPREFIX="$prefix" wineserver -p
  held=1
  if WINEPREFIX="$prefix" ./check manpage >"$work/self.log" 2>&1 && WINEPREFIX="$prefix" wineserver -k; then held=0; fi
  self_outcome $held "./check manpage with a WINEPREFIX of the user's own leaves its wineserver running"
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  # The static build on glibc is for the tests: cpack there refuses, and makes nothing.
  rm -rf build/release/packages
  held=1
  if ! (cd build/release && cpack) >"$work/self.log" 2>&1 && grep -q 'it makes no package' "$work/self.log" &&
     [ ! -e build/release/packages ]; then held=0; fi
  self_outcome $held "cpack in the static build on glibc refuses, naming the musl build's .tar.gz, and makes nothing"
  # A build folder whose tests were turned off, as a build of one's own
  # may leave it: ./check builds and runs them again, never the old ones.
  cmake --preset release -DLONGADD_TESTS=OFF >/dev/null
  held=1
  if ctest --preset release -N | grep -qx 'Total Tests: 0' && ! ctest --preset release >"$work/self.log" 2>&1; then
    held=0
  fi
  self_outcome $held "a build with its tests turned off leaves ctest no old test to run: it fails, finding none"
  held=1
  if ./check manpage >"$work/self.log" 2>&1 && grep -qx 'LONGADD_TESTS:BOOL=ON' build/release/CMakeCache.txt &&
     ctest --preset release -N | grep -q '^Total Tests: [1-9]'; then held=0; fi
  self_outcome $held "a build folder left without its tests gets them again"
  # What a run says: a failing suite by its name, and to a plain user with
  # a package missing, the lines to paste. Stand-ins on PATH: a mandoc that
  # fails, a dpkg-query that finds no mandoc, an id that is not root's.
  stand_ins=$(mktemp -d)
  printf '#!/bin/sh\nexit 1\n' >"$stand_ins/mandoc"
  chmod +x "$stand_ins/mandoc"
  if PATH="$stand_ins:$PATH" ./check manpage >"$work/self.log" 2>&1; then status=0; else status=$?; fi
  held=1
  if ((status == 1)) && [ "$(tail -n 1 "$work/self.log")" = "check: the manpage suite failed" ]; then held=0; fi
  self_outcome $held "a failing suite ends the check with 'check: the manpage suite failed', last (status $status)"
  # What failed is said again at the end, above that line.
  printf '#!/bin/sh\necho "FAILED: the man page reads badly"\nexit 1\n' >"$stand_ins/mandoc"
  if PATH="$stand_ins:$PATH" ./check manpage >"$work/self.log" 2>&1; then status=0; else status=$?; fi
  held=1
  if ((status == 1)) && tail -n 3 "$work/self.log" | head -n 2 | tr '\n' '|' |
     grep -qxF 'check: what failed:|  FAILED: the man page reads badly|'; then held=0; fi
  self_outcome $held "a failing check ends with what failed, its FAILED: lines, then the suite (status $status)"
  rm "$stand_ins/mandoc"
  printf '#!/bin/sh\nfor a; do [ "$a" != mandoc ] || exit 1; done\nexec /usr/bin/dpkg-query "$@"\n' >"$stand_ins/dpkg-query"
  printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || exec /usr/bin/id "$@"\n' >"$stand_ins/id"
  chmod +x "$stand_ins"/*
  if PATH="$stand_ins:$PATH" ./check manpage >"$work/self.log" 2>&1; then status=0; else status=$?; fi
  held=1
  if ((status == 1)) && grep -qx '  apt-get install --no-install-recommends mandoc' "$work/self.log" &&
     ! grep -q '^== ' "$work/self.log"; then held=0; fi
  self_outcome $held "to a plain user missing mandoc, the apt-get line to paste, before any suite runs (status $status)"
  rm -rf "$stand_ins"
  echo "$passed passed, $failed failed"
  ((failed == 0))
}
suite_manpage() {
  needs release_build
  mandoc -Tlint -W warning build/release/packaging/longadd.1
}
