# The .rpm's changelog made from a Debian changelog of two entries, one
# change carried over two lines: the text rpm takes, newest first.
#
#   cmake -DSOURCE_DIR=DIR -DWORK_DIR=DIR -P rpm_changelog_test.cmake
include(${SOURCE_DIR}/packaging/rpm_changelog.cmake)
set(fixtures ${SOURCE_DIR}/tests/packages/changelogs)
rpm_changelog(${fixtures}/two_entries ${WORK_DIR}/two_entries.rpm)
file(READ ${WORK_DIR}/two_entries.rpm made)
file(READ ${fixtures}/two_entries.rpm wanted)
if(NOT made STREQUAL wanted)
  message(FATAL_ERROR "the .rpm's changelog is\n${made}\nnot\n${wanted}")
endif()
message(STATUS "ok: two Debian entries become rpm's two, newest first")
