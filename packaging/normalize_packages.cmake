# Run by CPack after it has made its packages, so that each is the same
# whoever packs it, wherever and whenever:
# - the .zip's times made the same in every time zone, from SOURCE_DATE_EPOCH;
# - the .tar.gz rewritten as users unpack it: every entry owned by root (0/0,
#   numeric), whoever the builder is, in name order, with the one time. The
#   modes are fixed already (staged_files.cmake);
# - the .deb's three members 0644 as dpkg-deb writes them: CPack takes their
#   modes from temporary files made under the builder's umask.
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
  elseif(package MATCHES "\\.deb$")
    # An ar archive: "!<arch>\n", then each member behind a 60-byte text
    # header whose mode field is 8 characters at offset 40, its size 10 at 48;
    # a member of odd size is padded to an even one.
    file(SIZE "${package}" package_size)
    set(position 8)
    while(position LESS package_size)
      file(READ "${package}" header OFFSET ${position} LIMIT 60)
      string(SUBSTRING "${header}" 48 10 member_size)
      string(STRIP "${member_size}" member_size)
      math(EXPR mode_at "${position} + 40")
      execute_process(COMMAND printf "%-8s" 100644
                      COMMAND dd "of=${package}" bs=1 "seek=${mode_at}" conv=notrunc status=none
                      COMMAND_ERROR_IS_FATAL ANY)
      math(EXPR position "${position} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
  endif()
endforeach()
