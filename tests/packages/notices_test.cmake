# The notices from a link map: a part from a package with a row is named
# with its version and its notice; one from a package with no row, or from
# no package, stops the build by name. Each case writes its own map.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P notices_test.cmake
set(script ${SOURCE_DIR}/cmake/notices.cmake)
file(MAKE_DIRECTORY ${WORK_DIR}/notices_test)
set(work ${WORK_DIR}/notices_test)
# cmake is installed wherever this runs: its package stands in for a library's.
execute_process(COMMAND dpkg-query -S ${CMAKE_COMMAND} OUTPUT_VARIABLE owner COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "[:,].*" "" cmake_package "${owner}")
file(REAL_PATH ${CMAKE_COMMAND} cmake_file)

# A map as ld writes one: the members taken from archives, then the objects loaded.
function(write_map name archive object)
  file(WRITE ${work}/${name}.map
       "Archive member included to satisfy reference by file (symbol)\n\n"
       "${archive}(member.o)\n                              main.o (symbol)\n\n"
       "Memory Configuration\n\nName             Origin             Length             Attributes\n\n"
       "Linker script and memory map\n\nLOAD src/CMakeFiles/longadd.dir/main.cpp.o\n"
       "LOAD ${object}\nLOAD /usr/lib/searched-only.a\n")
endfunction()
function(run_notices map table result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${table} -DMAPS=${map} -DOWN_DIR=${work} -DVERSION=1.2.3
                          -DSUBJECT=longadd -DLICENCE=LICENSE -DOUTPUT=${work}/NOTICES -P ${script}
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")  # CMake wraps its messages
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${said}" PARENT_SCOPE)
endfunction()
set(failures 0)
function(expect condition what)
  if(${condition})
    message(STATUS "ok: ${what}")
  else()
    message(STATUS "FAILED: ${what}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# A table with a row for cmake's package: named, with its version and its copyright file.
file(WRITE ${work}/table.txt "# package | component | licence | notice\n"
           "${cmake_package} | the stand-in library | BSD-3-Clause | copyright\n")
write_map(known ${cmake_file} ${work}/own.o)
run_notices(${work}/known.map ${work}/table.txt status said)
set(named FALSE)
if(status EQUAL 0 AND EXISTS ${work}/NOTICES)
  file(READ ${work}/NOTICES text)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${cmake_package} OUTPUT_VARIABLE version)
  file(READ /usr/share/doc/${cmake_package}/copyright copyright)
  string(FIND "${text}" "- the stand-in library: ${cmake_package} ${version}\n" at_list)
  string(FIND "${text}" "${copyright}" at_text)
  string(FIND "${text}" "searched-only" at_searched)
  if(text MATCHES "^longadd 1\\.2\\.3\n=============\n" AND at_list GREATER 0 AND at_text GREATER 0
     AND at_searched EQUAL -1)
    set(named TRUE)
  endif()
endif()
expect(named "a part of a package with a row: named with its version, its copyright file given, an archive only searched not named")

# A map the notices must refuse, saying what is wrong.
function(expect_refusal map table pattern what)
  run_notices(${map} ${table} status said)
  set(refused FALSE)
  if(NOT status EQUAL 0 AND said MATCHES "${pattern}")
    set(refused TRUE)
  endif()
  expect(refused "${what}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# The same map with a table that lacks the row: refused, naming the package.
file(WRITE ${work}/empty_table.txt "# package | component | licence | notice\n")
expect_refusal(${work}/known.map ${work}/empty_table.txt "from the package ${cmake_package}, which has no row"
               "a part of a package with no row stops the build, naming the package")

# An object from no package, outside the build folder: refused, naming the file.
write_map(stray ${cmake_file} ${work}/../stray_object.o)
file(WRITE ${work}/../stray_object.o "")
expect_refusal(${work}/stray.map ${work}/table.txt "stray_object\\.o went into longadd and belongs to no Debian package"
               "an object of no package stops the build, naming the file")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failed")
endif()
