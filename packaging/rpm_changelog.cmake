# The .rpm's %changelog, made from packaging/changelog so that the release
# notes are written once. Each Debian entry
#
#   longadd (1.0.0) unstable; urgency=medium
#     * A change,
#       carried on.
#    -- Name <address>  Tue, 22 Dec 2026 12:00:00 +0000
#
# becomes, newest first as there,
#
#   * Tue Dec 22 2026 Name <address> - 1.0.0-1
#   - A change,
#     carried on.
#
# rpm_changelog(DEBIAN_CHANGELOG OUTPUT_FILE)
function(rpm_changelog debian_changelog output_file)
  file(STRINGS "${debian_changelog}" lines)
  set(text "")
  set(entry_version "")
  set(entry_lines "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^longadd \\(([^)]+)\\) ")
      set(entry_version "${CMAKE_MATCH_1}")
      set(entry_lines "")
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND entry_lines "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
      string(APPEND entry_lines "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+)  [A-Z][a-z][a-z], ")
      set(maker "${CMAKE_MATCH_1}")
      if(NOT line MATCHES ">  ([A-Z][a-z][a-z]), ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        message(FATAL_ERROR "${debian_changelog}: no date in: ${line}")
      endif()
      if(entry_version STREQUAL "" OR entry_lines STREQUAL "")
        message(FATAL_ERROR "${debian_changelog}: a closing line without its entry: ${line}")
      endif()
      # rpm's own date form: the day of the week, the month, the day, the year.
      string(APPEND text "* ${CMAKE_MATCH_1} ${CMAKE_MATCH_3} ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${maker} - "
                         "${entry_version}-1\n${entry_lines}\n")
      set(entry_version "")
    elseif(NOT line MATCHES "^ *$")
      message(FATAL_ERROR "${debian_changelog}: a line neither heading, change nor closing: ${line}")
    endif()
  endforeach()
  if(text STREQUAL "")
    message(FATAL_ERROR "${debian_changelog}: no entries")
  endif()
  string(STRIP "${text}" text)
  file(WRITE "${output_file}" "${text}\n")
endfunction()
