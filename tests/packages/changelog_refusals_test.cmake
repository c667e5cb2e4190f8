# check_changelog.cmake's refusals, each alone, and an entry it takes: a
# changelog written for each row into WORK_DIR, checked by a cmake of its
# own, which must fail (or pass) as the row says.
#
#   cmake -DSOURCE_DIR=DIR -DWORK_DIR=DIR -DVERSION=1.0.0 -P changelog_refusals_test.cmake
set(date "Fri, 25 Dec 2026 12:00:00 +0000")
# Each row: what it is | the entry's version | its trailer's maintainer | taken (1) or refused (0).
set(rows
    "an entry lintian takes|${VERSION}|Jane Doe <jane@example.org>|1"
    "a maintainer named root|${VERSION}|root <jane@example.org>|0"
    "an address of root's|${VERSION}|Jane Doe <root@example.org>|0"
    "a host without a domain|${VERSION}|Jane Doe <jane@buildhost>|0"
    "a host of the local network|${VERSION}|Jane Doe <jane@box.localdomain>|0"
    "a top entry for another version|0.9.0|Jane Doe <jane@example.org>|0"
    "a top entry whose version begins with this one's, a fourth part|${VERSION}.1|Jane Doe <jane@example.org>|0"
    "a top entry whose version begins with this one's, a longer part|${VERSION}1|Jane Doe <jane@example.org>|0")
set(failures "")
set(number 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 what)
  list(GET fields 1 version)
  list(GET fields 2 maintainer)
  list(GET fields 3 taken)
  math(EXPR number "${number} + 1")
  set(changelog "${WORK_DIR}/changelog_refusal_${number}")
  file(WRITE "${changelog}" "longadd (${version}) unstable; urgency=medium\n\n  * An entry.\n\n -- ${maintainer}  ${date}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DCHANGELOG=${changelog} -DVERSION=${VERSION}
                          -P "${SOURCE_DIR}/cmake/check_changelog.cmake"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(taken AND NOT status EQUAL 0)
    list(APPEND failures "${what}: refused")
  elseif(NOT taken AND status EQUAL 0)
    list(APPEND failures "${what}: taken")
  else()
    message(STATUS "ok: ${what}: ${taken}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " said)
  message(FATAL_ERROR "check_changelog.cmake:\n  ${said}")
endif()
