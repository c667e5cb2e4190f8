# Cross-compiles for 32-bit ARM Linux with soft float (armel: ARMv5TE, which
# every ARM Linux runs, the ARMv6 of the Raspberry Pi 1 and Zero included)
# with Debian's arm-linux-gnueabi compiler; its programs run under qemu-user
# on the Pi's own core, the ARM1176. The package takes uname -m's name on
# those boards.
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(LONGADD_CROSS_TRIPLET arm-linux-gnueabi)
set(LONGADD_QEMU qemu-arm-static -cpu arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
