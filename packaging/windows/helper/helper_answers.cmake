# The helper's answers by name for the installer script: each enumerator of
# helper_status (helper_status.h) and folder_verdict (install_folder.h) as
# an NSIS !define, HELPER_DONE, FOLDER_TOO_LONG and so on, so that the
# script never spells one of their numbers itself. Every enumerator must be
# written "name = N,": one without its number stops the configure.

# The enumerators of the enum that opens with the line start in header, as
# "name=N" items in out.
function(read_enumerators header start out)
  file(READ ${header} text)
  string(FIND "${text}" "${start}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${header}: no '${start}'")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "};" end)
  string(SUBSTRING "${text}" 0 ${end} text)
  string(REPLACE ";" "," text "${text}")  # no list separators in the lines
  string(REPLACE "\n" ";" lines "${text}")
  list(POP_FRONT lines)  # the opening line
  set(items "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*" "" code "${line}")
    string(STRIP "${code}" code)
    if(code STREQUAL "")
      continue()
    endif()
    if(NOT code MATCHES "^([a-z_][a-z0-9_]*) = ([0-9]+),$")
      message(FATAL_ERROR "${header}: '${code}' is not written 'name = N,', as the installer reads it")
    endif()
    list(APPEND items "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# Writes the !defines into output, each enum's with its prefix.
function(write_helper_answers output)
  set(text "; The helper's answers by name: made from its headers by helper_answers.cmake.\n")
  foreach(source IN ITEMS "helper_status.h|enum helper_status|HELPER_" "install_folder.h|enum class folder_verdict|FOLDER_")
    string(REPLACE "|" ";" parts "${source}")
    list(GET parts 0 header)
    list(GET parts 1 start)
    list(GET parts 2 prefix)
    read_enumerators(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${header} "${start}" items)
    foreach(item IN LISTS items)
      string(REPLACE "=" ";" pair "${item}")
      list(GET pair 0 name)
      list(GET pair 1 number)
      string(TOUPPER "${name}" name)
      string(APPEND text "!define ${prefix}${name} ${number}\n")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${header})
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()
