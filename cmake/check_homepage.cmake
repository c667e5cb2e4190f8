# Refuses a web address (the banner's, or one that Apps links to) holding a
# character that cannot stand in one: a quote, a backslash, white space or a
# control character. Every other value, ';' included, is used as it is. The
# build includes this; alone it runs as
#   cmake -DLONGADD_HOMEPAGE=... -P cmake/check_homepage.cmake
foreach(address IN ITEMS LONGADD_HOMEPAGE LONGADD_HELP_LINK LONGADD_UPDATE_LINK)
  string(HEX "${${address}}" address_hex)
  # Whole bytes only: an even number of hex digits, then the byte found.
  if(address_hex MATCHES "^(..)*(0.|1.|20|22|5c|7f)")
    message(FATAL_ERROR "${address} may not hold a quote, a backslash, white space or a control "
                        "character; it is \"${${address}}\"")
  endif()
endforeach()
