# The year in the copyright notices built into longadd.exe, the installer and
# the man page: the year of SOURCE_DATE_EPOCH when it is set, else of the
# commit being built (the packages' one time), so that the same commit gives
# the same bytes in any year it is built.
set(copyright_time "$ENV{SOURCE_DATE_EPOCH}")
if(NOT copyright_time MATCHES "^[0-9]+$")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE copyright_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(copyright_time MATCHES "^[0-9]+$")
  # string(TIMESTAMP) gives the time of SOURCE_DATE_EPOCH when it is set.
  set(outside_time "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${copyright_time}")
  string(TIMESTAMP LONGADD_COPYRIGHT_YEAR "%Y" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${outside_time}")
else()
  string(TIMESTAMP LONGADD_COPYRIGHT_YEAR "%Y" UTC)
  message(STATUS "Neither SOURCE_DATE_EPOCH nor a git checkout: the copyright year is this year's")
endif()
