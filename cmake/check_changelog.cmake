# Fails unless the top entry of the Debian changelog is the version being
# built, so that no release ships without its entry, and unless that entry's
# trailer names a maintainer lintian takes: a name and an address at a full
# domain, which dch writes only when DEBFULLNAME and DEBEMAIL are set
# (without them it writes root <root@HOST>, which lintian refuses):
#   cmake -DCHANGELOG=packaging/changelog -DVERSION=1.0.0 -P check_changelog.cmake
file(STRINGS "${CHANGELOG}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^longadd \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: its first line is no entry: ${first_line}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the top entry is for ${CMAKE_MATCH_1}, not for ${VERSION}, the version built")
endif()
file(READ "${CHANGELOG}" text)
string(REGEX MATCH "\n -- [^\n]*" trailer "${text}")  # the first: the top entry's
string(STRIP "${trailer}" trailer)
if(NOT trailer MATCHES "^-- ([^<]*[^ <]) <([^@ >]+)@([^@ >]+)>  [A-Z][a-z][a-z], [0-9]")
  message(FATAL_ERROR "${CHANGELOG}: the top entry's trailer is not '-- NAME <ADDRESS>  DATE': '${trailer}'")
endif()
set(name "${CMAKE_MATCH_1}")
set(user "${CMAKE_MATCH_2}")
set(host "${CMAKE_MATCH_3}")
if(name STREQUAL "root" OR user STREQUAL "root" OR NOT host MATCHES "^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$" OR
   host MATCHES "(^localhost|\\.localdomain|\\.local)$")
  message(FATAL_ERROR "${CHANGELOG}: the top entry's maintainer is '${name} <${user}@${host}>', which lintian "
                      "refuses (bogus-mail-host-in-debian-changelog): run dch with DEBFULLNAME and DEBEMAIL set")
endif()
