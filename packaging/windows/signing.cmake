# Authenticode signing of what the Windows packages ship, with osslsigncode,
# when a certificate and its key are given:
#   cmake --preset windows -DLONGADD_SIGNING_CERT=cert.pem -DLONGADD_SIGNING_KEY=key.pem
# longadd.exe is signed as it is installed (so in the .zip and the
# installer), the installer's helper as it is built; the installer signs its
# uninstaller and itself as makensis writes them. Without the two files
# nothing is signed.
set(LONGADD_SIGNING_CERT "" CACHE FILEPATH "PEM code-signing certificate (chain) for the Windows files")
set(LONGADD_SIGNING_KEY "" CACHE FILEPATH "PEM private key of that certificate, not encrypted")
set(LONGADD_SIGNING_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signatures (none by default)")

# The installer's template includes this file: empty, or the lines that
# have makensis sign what it writes.
set(CPACK_LONGADD_NSIS_SIGNING_FILE ${CMAKE_CURRENT_BINARY_DIR}/signing.nsh)
# The command that signs a file given as -DFILE=, for helper/; empty when
# nothing is signed.
set(sign_command "")
if(NOT LONGADD_SIGNING_CERT AND NOT LONGADD_SIGNING_KEY)
  file(WRITE ${CPACK_LONGADD_NSIS_SIGNING_FILE} "; Not signed: no LONGADD_SIGNING_CERT and LONGADD_SIGNING_KEY.\n")
  return()
endif()
if(NOT LONGADD_SIGNING_CERT OR NOT LONGADD_SIGNING_KEY)
  message(FATAL_ERROR "Signing needs both LONGADD_SIGNING_CERT and LONGADD_SIGNING_KEY")
endif()
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
foreach(variable IN ITEMS LONGADD_SIGNING_CERT LONGADD_SIGNING_KEY)
  get_filename_component(${variable} "${${variable}}" ABSOLUTE)
  if(NOT EXISTS "${${variable}}")
    message(FATAL_ERROR "${variable}: no such file: ${${variable}}")
  endif()
endforeach()

# The address for the signature's "more information" link is read from the
# file the build writes, so that it never stands in a command line.
set(sign_command
    "${CMAKE_COMMAND}" "-DOSSLSIGNCODE=${OSSLSIGNCODE}" "-DCERT=${LONGADD_SIGNING_CERT}"
    "-DKEY=${LONGADD_SIGNING_KEY}" "-DURL_FILE=${PROJECT_BINARY_DIR}/src/homepage.txt"
    "-DTIMESTAMP_URL=${LONGADD_SIGNING_TIMESTAMP_URL}")
set(sign_script "${CMAKE_CURRENT_SOURCE_DIR}/sign_file.cmake")
# makensis hands its signing command to the shell, each word in double quotes.
foreach(word IN LISTS sign_command sign_script)
  if(word MATCHES "[\"'$`\\]")
    message(FATAL_ERROR "Signing cannot use a path or address holding a quote, '$', '`' or a backslash: ${word}")
  endif()
endforeach()
string(JOIN "\" \"" quoted_command ${sign_command})

# After the strip that a stripped install (CPack's) does in install(TARGETS);
# cmake takes -D settings only ahead of -P.
install(CODE "execute_process(COMMAND \"${quoted_command}\" \"-DFILE=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/longadd.exe\"
                                      -P \"${sign_script}\"
                              COMMAND_ERROR_IS_FATAL ANY)")
# %1 is the file makensis has just written.
set(sign_nsis "'\"${quoted_command}\" \"-DFILE=%1\" -P \"${sign_script}\"' = 0")
file(WRITE ${CPACK_LONGADD_NSIS_SIGNING_FILE} "!uninstfinalize ${sign_nsis}\n!finalize ${sign_nsis}\n")
