# Cross-compiles for 64-bit ARM Linux (arm64, AArch64) with Debian's
# aarch64-linux-gnu compiler; its programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LONGADD_CROSS_TRIPLET aarch64-linux-gnu)
set(LONGADD_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
