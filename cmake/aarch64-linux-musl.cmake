# The static program for 64-bit ARM Linux (arm64) on musl, with the cross
# compiler of aarch64-linux-gnu.cmake; it runs under qemu-user.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)
set(LONGADD_MUSL_TRIPLET aarch64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/linux_musl.cmake)
