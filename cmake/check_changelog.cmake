# Fails unless the top entry of the Debian changelog is the version being
# built, so that no release ships without its entry:
#   cmake -DCHANGELOG=packaging/changelog -DVERSION=1.0.0 -P check_changelog.cmake
file(STRINGS "${CHANGELOG}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^longadd \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: its first line is no entry: ${first_line}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the top entry is for ${CMAKE_MATCH_1}, not for ${VERSION}, the version built")
endif()
