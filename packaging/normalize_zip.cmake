# Run by CPack after it has made its packages: the .zip's times made the
# same in every time zone, from SOURCE_DATE_EPOCH.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$" AND DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND "${CPACK_LONGADD_STRIP_NONDETERMINISM}" --type zip --timestamp "$ENV{SOURCE_DATE_EPOCH}"
                            "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
