# The static program for 32-bit ARMv7 Linux with hard float (armhf) on musl,
# with the cross compiler of arm-linux-gnueabihf.cmake; it runs under
# qemu-user.
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnueabihf.cmake)
set(LONGADD_MUSL_TRIPLET arm-linux-musleabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux_musl.cmake)
