# Refuses a banner address holding a character that cannot stand in a web
# address: a quote, a backslash, white space or a control character. Every
# other value, ';' included, goes into the banner as it is. The build
# includes this; alone it runs as
#   cmake -DLONGADD_HOMEPAGE=... -P cmake/check_homepage.cmake
string(HEX "${LONGADD_HOMEPAGE}" homepage_hex)
# Whole bytes only: an even number of hex digits, then the byte found.
if(homepage_hex MATCHES "^(..)*(0.|1.|20|22|5c|7f)")
  message(FATAL_ERROR "LONGADD_HOMEPAGE may not hold a quote, a backslash, white space or a control "
                      "character; it is \"${LONGADD_HOMEPAGE}\"")
endif()
