# longadd_notices(OUTPUT SUBJECT LICENCE CRLF MAPS map... [FILES file...] DEPENDS target...)
# Writes OUTPUT at build time, from the link maps of the programs it is
# about (made by DEPENDS), with cmake/notices.cmake.
function(longadd_notices output subject licence crlf)
  cmake_parse_arguments(PARSE_ARGV 4 notices "" "" "MAPS;FILES;DEPENDS")
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -DTABLE=${here}/components.txt "-DMAPS=${notices_MAPS}"
                             "-DFILES=${notices_FILES}" -DOWN_DIR=${PROJECT_BINARY_DIR} -DVERSION=${PROJECT_VERSION}
                             "-DSUBJECT=${subject}" -DLICENCE=${licence} -DCRLF=${crlf} -DOUTPUT=${output}
                             -P ${PROJECT_SOURCE_DIR}/cmake/notices.cmake
                     DEPENDS ${notices_DEPENDS} ${here}/components.txt ${here}/gcc_runtime_library_exception.txt
                             ${PROJECT_SOURCE_DIR}/cmake/notices.cmake ${notices_FILES}
                     VERBATIM)
  string(MAKE_C_IDENTIFIER "notices_${subject}" target)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
