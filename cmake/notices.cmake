# Writes the notices that ship beside a program: what the linker put into it
# of others' work, read from its link maps, each part named by the Debian
# package it came from, with that package's version and the text its licence
# asks to be given with a binary. Run as a script:
#
#   cmake -DTABLE=components.txt -DMAPS="a.map;b.map" [-DFILES="stub;..."] -DOWN_DIR=BUILD
#         -DVERSION=1.0.0 -DSUBJECT="longadd.exe" -DLICENCE=LICENSE.txt -DOUTPUT=NOTICES.txt
#         [-DCRLF=ON] -P notices.cmake
#
# TABLE is packaging/notices/components.txt; its notices are beside it.
# It opens as README.txt does, "longadd VERSION" over a line of '=', by
# which the Windows installer knows an earlier release's. LICENCE names
# longadd's own licence file beside it. FILES are other files of a package that go into what ships (NSIS's stub).
# Objects under OWN_DIR, or named relative to it, are longadd's own. A part
# from a package with no row, or from no package at all, stops the build.
cmake_minimum_required(VERSION 3.25)

foreach(input IN ITEMS TABLE MAPS OWN_DIR VERSION SUBJECT LICENCE OUTPUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "notices.cmake: -D${input}= is missing")
  endif()
endforeach()
get_filename_component(table_dir "${TABLE}" DIRECTORY)
find_program(DPKG_QUERY dpkg-query)
if(NOT DPKG_QUERY)
  message(FATAL_ERROR "notices.cmake: needs dpkg-query, to know which package each linked library comes from")
endif()

# The files a map says went in: the members taken from archives (the
# archive's name stands for them) and the object files loaded whole.
function(linked_files map result)
  file(READ "${map}" text)
  set(files)
  string(FIND "${text}" "Archive member included to satisfy reference by file (symbol)\n" start)
  if(start GREATER_EQUAL 0)
    string(SUBSTRING "${text}" ${start} -1 members)
    # The section ends where the next of ld's headings begins.
    string(REGEX MATCH "\n\n(Merging program properties|Allocating common symbols|Discarded input sections|Memory Configuration)\n"
           next_heading "${members}")
    if(next_heading)
      string(FIND "${members}" "${next_heading}" end)
      string(SUBSTRING "${members}" 0 ${end} members)
    endif()
    string(REGEX MATCHALL "\n[^ \n][^\n(]*\\(" archives "${members}")
    foreach(archive IN LISTS archives)
      string(REGEX REPLACE "^\n(.*)\\($" "\\1" archive "${archive}")
      list(APPEND files "${archive}")
    endforeach()
  endif()
  string(REGEX MATCHALL "\nLOAD [^\n]*" loads "${text}")
  foreach(load IN LISTS loads)
    string(REGEX REPLACE "^\nLOAD " "" load "${load}")
    if(NOT load MATCHES "\\.a$")  # an archive searched is in only for the members above
      list(APPEND files "${load}")
    endif()
  endforeach()
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

# The table: package -> component, licence and notice.
file(STRINGS "${TABLE}" rows REGEX "^[^#]")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^([^|]+) \\| ([^|]+) \\| ([^|]+) \\| ([^|]+)$" matched "${row}")
  if(NOT matched)
    message(FATAL_ERROR "notices.cmake: a row of ${TABLE} is not 'package | component | licence | notice': ${row}")
  endif()
  set(component_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  set(licence_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
  set(notice_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_4}")
endforeach()

set(files ${FILES})
foreach(map IN LISTS MAPS)
  linked_files("${map}" from_map)
  list(APPEND files ${from_map})
endforeach()
file(REAL_PATH "${OWN_DIR}" own_dir)
set(packages)
foreach(file IN LISTS files)
  if(NOT IS_ABSOLUTE "${file}")
    continue()  # named from the build folder: longadd's own
  endif()
  file(REAL_PATH "${file}" path)
  string(FIND "${path}" "${own_dir}/" in_build)
  if(in_build EQUAL 0)
    continue()
  endif()
  if(DEFINED package_of_${path})
    continue()
  endif()
  execute_process(COMMAND ${DPKG_QUERY} -S "${path}" OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
    message(FATAL_ERROR "notices.cmake: ${path} went into ${SUBJECT} and belongs to no Debian package: "
                        "whose is it, and what does its licence ask?")
  endif()
  set(package "${CMAKE_MATCH_1}")
  set(package_with_architecture "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  set(package_of_${path} "${package}")
  if(NOT DEFINED component_of_${package})
    message(FATAL_ERROR "notices.cmake: ${path} went into ${SUBJECT} from the package ${package}, "
                        "which has no row in ${TABLE}: add its component, licence and notice")
  endif()
  if(NOT package IN_LIST packages)
    list(APPEND packages "${package}")
    execute_process(COMMAND ${DPKG_QUERY} -W -f=\${Version} "${package_with_architecture}"
                    OUTPUT_VARIABLE version_of_${package} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
list(SORT packages)

set(rule "======================================================================")
set(heading "longadd ${VERSION}")
string(REGEX REPLACE "." "=" underline "${heading}")
set(text "${heading}\n${underline}\n\nNotices: what ${SUBJECT} holds of others' work\n\n")
string(APPEND text "longadd itself is under the MIT licence, in ${LICENCE} beside this file.\n")
string(APPEND text "When it was built, parts of the following went in, each named below by\n")
string(APPEND text "the Debian package it came from. Below the list, the text each licence\n")
string(APPEND text "asks to be given with them, as that package gives it.\n\n")
foreach(package IN LISTS packages)
  string(APPEND text "- ${component_of_${package}}: ${package} ${version_of_${package}}\n")
  string(APPEND text "  Licence: ${licence_of_${package}}\n")
endforeach()
# Each notice once, under the packages that ask for it.
set(notices_written)
foreach(package IN LISTS packages)
  set(notice "${notice_of_${package}}")
  if(notice STREQUAL "copyright")
    set(notice_file "/usr/share/doc/${package}/copyright")
  else()
    set(notice_file "${table_dir}/${notice}")
  endif()
  if(notice_file IN_LIST notices_written)
    continue()
  endif()
  list(APPEND notices_written "${notice_file}")
  set(askers)
  foreach(other IN LISTS packages)
    if("${notice_of_${other}}" STREQUAL "${notice}" AND (NOT notice STREQUAL "copyright" OR other STREQUAL package))
      list(APPEND askers "${other} ${version_of_${other}}")
    endif()
  endforeach()
  list(JOIN askers ", " askers)
  file(READ "${notice_file}" notice_text)
  string(APPEND text "\n${rule}\n${component_of_${package}}: ${askers}\n${rule}\n\n${notice_text}")
endforeach()

if(CRLF)
  string(REPLACE "\n" "\r\n" text "${text}")
endif()
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
