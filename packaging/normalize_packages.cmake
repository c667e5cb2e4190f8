# Run by CPack after it has made its packages, so that each is the same
# whoever packs it, wherever and whenever:
# - the .zip's times made the same in every time zone, from SOURCE_DATE_EPOCH;
# - the .tar.gz rewritten as users unpack it: every entry owned by root (0/0,
#   numeric), whoever the builder is, in name order, with the one time. The
#   modes are fixed already (staged_modes.cmake).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$" AND CPACK_LONGADD_STRIP_NONDETERMINISM AND DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND "${CPACK_LONGADD_STRIP_NONDETERMINISM}" --type zip --timestamp "$ENV{SOURCE_DATE_EPOCH}"
                            "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.tar\\.gz$")
    set(unpacked "${package}.unpacked")
    file(REMOVE_RECURSE "${unpacked}")
    file(MAKE_DIRECTORY "${unpacked}")
    # -p: the modes as packed, not as the umask would cut them.
    execute_process(COMMAND tar -xpzf "${package}" -C "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB top RELATIVE "${unpacked}" "${unpacked}/*")
    # CPack's archive has no entry of the top folder's own, which tar then
    # makes under the umask.
    file(CHMOD "${unpacked}/${top}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                              WORLD_READ WORLD_EXECUTE)
    set(time)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      set(time "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
    endif()
    execute_process(COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
                                ${time} -C "${unpacked}" ${top}
                    COMMAND gzip -9 -n
                    OUTPUT_FILE "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${unpacked}")
  endif()
endforeach()
