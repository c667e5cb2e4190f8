#!/usr/bin/env bash
# Builds every file longadd ships, from the sources in SOURCE_DIR, and
# copies them into OUT_DIR: the static .tar.gz of each Linux machine (on
# musl), the .deb of each but ARMv6, the .rpm of x86-64 and arm64 (of the
# .deb's build), and the Windows .zip and installer. ./release makes a release
# with it, and ./check's reproducible suite compares its builds.
#
#   packaging/build_release_files.sh SOURCE_DIR OUT_DIR [CMAKE_OPTION...]
#
# The CMAKE_OPTIONs go to the Windows build (the signing settings).
set -euo pipefail
shopt -s nullglob
source_dir=$1 out_dir=$(realpath -m -- "$2")
shift 2
cd "$source_dir"

for preset in static arm64 armhf armv6; do
  cmake --preset "$preset" -DLONGADD_TESTS=OFF >/dev/null
  cmake --build --preset "$preset" >/dev/null
  rm -rf "build/$preset/packages"
  (cd "build/$preset" && cpack >/dev/null)
done
for preset in deb deb-arm64 deb-armhf; do
  rm -rf "build/$preset"
  cmake --workflow --preset "$preset" >/dev/null
done
for preset in rpm rpm-arm64; do
  cpack --preset "$preset" >/dev/null
done
cmake --preset windows -DLONGADD_TESTS=OFF "$@" >/dev/null
cmake --build --preset windows >/dev/null
rm -rf build/windows/packages
(cd build/windows && cpack >/dev/null)

shipped=(build/{static,arm64,armhf,armv6}/packages/*.tar.gz build/{deb,deb-arm64,deb-armhf}/packages/*.deb
         build/{deb,deb-arm64}/packages/*.rpm build/windows/packages/*.zip build/windows/packages/*.exe)
if ((${#shipped[@]} != 11)); then
  echo "build_release_files.sh: made ${#shipped[@]} files, not 11: ${shipped[*]}" >&2
  exit 1
fi
mkdir -p "$out_dir"
cp -- "${shipped[@]}" "$out_dir/"
