# The static program for 32-bit ARM Linux with soft float (armel, ARMv6 and
# later: the Raspberry Pi 1 and Zero) on musl, with the cross compiler of
# arm-linux-gnueabi.cmake; it runs under qemu-user on the Pi's ARM1176.
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnueabi.cmake)
set(LONGADD_MUSL_TRIPLET arm-linux-musleabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux_musl.cmake)
