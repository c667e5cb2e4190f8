# Versions as Windows' four version fields take them, and those they
# cannot hold refused by name.
#
#   cmake -DSOURCE_DIR=DIR [-DREFUSE=VERSION] -P windows_version_test.cmake
# With REFUSE, that version must stop the script with its message.
include(${SOURCE_DIR}/cmake/windows_version.cmake)
set(rows "1.0.0=1.0.0.0" "1.0.0.1=1.0.0.1" "1.0=1.0.0.0" "2=2.0.0.0" "65535.1.2.3=65535.1.2.3")
foreach(row IN LISTS rows)
  string(REPLACE "=" ";" pair "${row}")
  list(GET pair 0 given)
  list(GET pair 1 wanted)
  windows_version(${given} made)
  if(NOT made STREQUAL wanted)
    message(FATAL_ERROR "${given} becomes ${made}, not ${wanted}")
  endif()
endforeach()
message(STATUS "ok: each version's four parts, 0 where it leaves one out")
if(DEFINED REFUSE)
  windows_version(${REFUSE} made)  # must stop here
  message(STATUS "not refused: ${REFUSE} became ${made}")
endif()
