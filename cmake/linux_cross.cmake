# What both ARM toolchain files share: Debian's cross compiler for
# LONGADD_CROSS_TRIPLET, its sysroot for finding libraries and headers, and
# LONGADD_QEMU, the qemu-user that runs the programs built here. It is
# called as the emulator (no binfmt_misc needed); -L gives a dynamically
# linked program the target's C library, as the cross compiler's own
# sysroot holds it.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${LONGADD_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LONGADD_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${LONGADD_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${LONGADD_QEMU} -L /usr/${LONGADD_CROSS_TRIPLET})
