# The static program for 64-bit PC Linux (x86-64) on musl, with Debian's own
# compiler; it runs here as it is.
set(CMAKE_CXX_COMPILER g++)
set(LONGADD_MUSL_TRIPLET x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/linux_musl.cmake)
