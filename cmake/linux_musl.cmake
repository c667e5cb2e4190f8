# What the musl toolchain files share: the GCC already chosen (Debian's own,
# or its cross compiler), pointed at musl for LONGADD_MUSL_TRIPLET with the
# specs file that Debian's musl-dev ships for that machine, as musl-gcc does
# for C. musl's headers, start files and libc.a take the place of glibc's;
# GCC's own headers and libgcc stay. Every program is linked static, and
# nothing of the C++ library is there: only code that uses none of it builds
# here, the program and its floor (LONGADD_MUSL tells the build so).
set(LONGADD_MUSL ON)
set(LONGADD_MUSL_SPECS /usr/lib/${LONGADD_MUSL_TRIPLET}/musl-gcc.specs)
if(NOT EXISTS ${LONGADD_MUSL_SPECS})
  message(FATAL_ERROR "${LONGADD_MUSL_SPECS} not found: the musl build needs Debian's musl-dev for this machine")
endif()
# Set, not appended to: CMake reads this file again for each of its trial
# builds. The compile flags reach the link too, where the specs choose the
# start files and libraries.
set(CMAKE_CXX_FLAGS_INIT "-specs=${LONGADD_MUSL_SPECS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
