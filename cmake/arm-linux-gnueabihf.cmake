# Cross-compiles for 32-bit ARMv7 Linux with hard float (armhf) with Debian's
# arm-linux-gnueabihf compiler; its programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(LONGADD_CROSS_TRIPLET arm-linux-gnueabihf)
set(LONGADD_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
