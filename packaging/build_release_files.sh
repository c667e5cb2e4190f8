#!/usr/bin/env bash
# Builds every file longadd ships, from the sources in SOURCE_DIR, and
# copies them into OUT_DIR: for each Linux machine of packaging/machines.txt
# its static .tar.gz (on musl), and its .deb and .rpm where it has them (the
# .rpm of the .deb's build); and the Windows .zip and installer. ./release
# makes a release with it, and ./check's reproducible suite compares its
# builds.
#
#   packaging/build_release_files.sh SOURCE_DIR OUT_DIR [CMAKE_OPTION...]
#
# The CMAKE_OPTIONs go to the Windows build (the signing settings).
set -euo pipefail
shopt -s nullglob
source_dir=$1 out_dir=$(realpath -m -- "$2")
shift 2
cd "$source_dir"

# Each machine of packaging/machines.txt: its static preset, its .deb's
# preset or -, and whether that build makes an .rpm too.
mapfile -t machines < <(awk '!/^#/ && NF {print $3, $4, $5}' packaging/machines.txt)
shipped=()
for row in "${machines[@]}"; do
  read -r preset deb rpm <<<"$row"
  cmake --preset "$preset" -DLONGADD_TESTS=OFF >/dev/null
  cmake --build --preset "$preset" >/dev/null
  rm -rf "build/$preset/packages"
  (cd "build/$preset" && cpack >/dev/null)
  shipped+=("build/$preset/packages/"*.tar.gz)
  [ "$deb" != - ] || continue
  rm -rf "build/$deb"
  cmake --workflow --preset "$deb" >/dev/null
  shipped+=("build/$deb/packages/"*.deb)
  if [ "$rpm" = yes ]; then
    cpack --preset "rpm${deb#deb}" >/dev/null  # rpm, rpm-arm64: of the .deb's build
    shipped+=("build/$deb/packages/"*.rpm)
  fi
done
cmake --preset windows -DLONGADD_TESTS=OFF "$@" >/dev/null
cmake --build --preset windows >/dev/null
rm -rf build/windows/packages
(cd build/windows && cpack >/dev/null)
shipped+=(build/windows/packages/*.zip build/windows/packages/*.exe)

# One .tar.gz a machine, a .deb and an .rpm where it has them, and the two Windows files.
wanted=$(awk '!/^#/ && NF {n += 1 + ($4 != "-") + ($5 == "yes")} END {print n + 2}' packaging/machines.txt)
if ((${#shipped[@]} != wanted)); then
  echo "build_release_files.sh: made ${#shipped[@]} files, not $wanted: ${shipped[*]}" >&2
  exit 1
fi
mkdir -p "$out_dir"
cp -- "${shipped[@]}" "$out_dir/"
