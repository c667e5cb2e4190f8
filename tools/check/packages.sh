# What the chosen suites need from Debian, checked before the first suite
# runs: installed with apt-get as root, or, for anyone else, said as the
# lines to paste into a root shell. Sourced by ./check.

# The sets the suite table names, each a list of Debian's packages. Only
# what the suites use: no Recommends, which would bring services and
# libraries nothing here needs.
declare -A package_sets=(
  [build]="cmake ninja-build g++"
  [tests]="libgtest-dev python3"
  [gmp]="libgmp-dev"                               # the independent reference for sums
  [strace]="strace"                                # longadd slowed down, to show races
  [clang]="clang libclang-rt-14-dev"               # the sanitizers and libFuzzer
  [bench]="libbenchmark-dev valgrind bc"
  [windows]="g++-mingw-w64-x86-64 wine wine64 tmux nsis librsvg2-bin icoutils strip-nondeterminism"
  [signing]="osslsigncode openssl"
  [deb]="dpkg-dev lintian devscripts"
  [rpm]="rpm rpm2cpio rpmlint"                     # rpmbuild, rpm2archive, and the .rpm's checks
  [man]="mandoc"
  [format]="clang-format-14"                       # the style of .clang-format, held to
  [compare]="diffoscope-minimal"
  [signature]="minisign"                           # SHA256SUMS signed and verified
  [arm]="g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-arm-linux-gnueabi qemu-user-static"
  [musl]="musl-dev"                                # the static programs' C library, and its specs for g++
)

# The ARM machines, from packaging/machines.txt: those with a .deb as
# "PRESET TRIPLET QEMU UNAME" (the preset is Debian's name for the machine
# too), those with the static .tar.gz alone as "PRESET TRIPLET QEMU UNAME
# CPU", the core qemu-user runs their programs on (the Raspberry Pi 1's and
# Zero's ARMv6); and the Debian names of all, whose musl-dev the static
# programs are built with, installed multiarch beside the host's.
machine_rows() { awk -v want="$1" '!/^#/ && NF && $8 != "-" && (want == "deb") == ($4 != "-") {
  print $3, $7, $8, $1 (want == "deb" ? "" : " " $9) }' packaging/machines.txt; }
mapfile -t arm_machines < <(machine_rows deb)
mapfile -t arm_static_machines < <(machine_rows static)
mapfile -t musl_arm_architectures < <(awk '!/^#/ && NF && $8 != "-" {print $2}' packaging/machines.txt)

# installed PACKAGE: whether dpkg has it installed, at any version.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

# Each ARM target's own C library, installed multiarch, from which
# dpkg-shlibdeps reads the .deb's Depends. A Multi-Arch: same library must
# have exactly the host's version, so exactly that one is asked for, and
# nothing of the host's own may change. Prints the missing ones as
# PACKAGE:ARCH=VERSION.
missing_arm_libraries() {
  local row host libc gcc_s package
  host=$(dpkg --print-architecture)
  libc=$(dpkg-query -W -f='${Version}' "libc6:$host")
  gcc_s=$(dpkg-query -W -f='${Version}' "libgcc-s1:$host")
  for row in "${arm_machines[@]}"; do
    for package in "libc6:${row%% *}=$libc" "libgcc-s1:${row%% *}=$gcc_s"; do
      [ "$(dpkg-query -W -f='${Status} ${Version}' "${package%%=*}" 2>/dev/null)" = "install ok installed ${package#*=}" ] ||
        echo "$package"
    done
  done
  for architecture in "${musl_arm_architectures[@]}"; do
    installed "musl-dev:$architecture" || echo "musl-dev:$architecture"
  done
}

# install_needs SET... : every package of those sets is there afterwards,
# or the check stops having said what to run.
install_needs() {
  local set package missing=() arm_missing=() architectures=() wanted=() row
  for set in "$@"; do
    for package in ${package_sets[$set]}; do
      [[ " ${missing[*]} " == *" $package "* ]] && continue
      installed "$package" || missing+=("$package")
    done
  done
  if [[ " $* " == *" arm "* ]]; then
    mapfile -t arm_missing < <(missing_arm_libraries)
    for row in "${arm_machines[@]%% *}" "${musl_arm_architectures[@]}"; do
      [[ " ${architectures[*]} " == *" $row "* ]] && continue
      dpkg --print-foreign-architectures | grep -qx "$row" || architectures+=("$row")
    done
  fi
  ((${#missing[@]} + ${#arm_missing[@]})) || return 0
  if [ "$(id -u)" -ne 0 ]; then
    {
      echo "check: some packages are missing; as root, run:"
      for row in "${architectures[@]}"; do
        echo "  dpkg --add-architecture $row"
      done
      echo "  apt-get update"
      wanted=("${missing[@]}" "${arm_missing[@]}")
      echo "  apt-get install --no-install-recommends ${wanted[*]}"
    } >&2
    exit 1
  fi
  for row in "${architectures[@]}"; do
    dpkg --add-architecture "$row"
  done
  apt-get update
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  if ((${#arm_missing[@]})); then
    local simulated unsafe
    simulated=$(apt-get -s install --no-install-recommends "${arm_missing[@]}")
    unsafe=$(grep -E '^(Inst|Remv) ' <<<"$simulated" | grep -vE '^(Inst|Remv) [^ ]+:(arm64|armhf|armel) ' || true)
    if [ -n "$unsafe" ]; then
      echo "check: installing ${arm_missing[*]} would change the host's own packages:" >&2
      echo "$unsafe" >&2
      exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${arm_missing[@]}"
  fi
}
