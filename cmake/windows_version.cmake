# Windows' version fields (a program's FILEVERSION, an installer's
# VIProductVersion) hold four numbers of up to 65,535 each: the version's
# parts, with 0 for those it leaves out, so that 1.0 is 1.0.0.0 and
# 1.0.0.1 keeps its fourth part.

# The four parts of version, dotted into out; a version that Windows'
# fields cannot hold stops the configure, naming it.
function(windows_version version out)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "Version ${version}: Windows' version fields take one to four numbers between dots")
  endif()
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  foreach(part IN LISTS parts)
    if(part GREATER 65535)
      message(FATAL_ERROR "Version ${version}: ${part} is more than Windows' version fields hold (65535)")
    endif()
  endforeach()
  list(JOIN parts "." dotted)
  set(${out} "${dotted}" PARENT_SCOPE)
endfunction()
