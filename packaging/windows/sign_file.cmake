# Signs one Windows program in place with osslsigncode (SHA-256), then checks
# the signature against the certificate's own chain; a file that does not
# verify (a certificate not made for code signing, say) stops the packaging:
#   cmake -DOSSLSIGNCODE=... -DCERT=cert.pem -DKEY=key.pem -DURL_FILE=homepage.txt [-DTIMESTAMP_URL=...] -DFILE=x.exe -P sign_file.cmake
file(STRINGS "${URL_FILE}" URL LIMIT_COUNT 1)
set(timestamp)
if(TIMESTAMP_URL)
  set(timestamp -ts "${TIMESTAMP_URL}")
endif()
file(REMOVE "${FILE}.signed")
execute_process(COMMAND "${OSSLSIGNCODE}" sign -certs "${CERT}" -key "${KEY}" -h sha256 -n longadd -i "${URL}"
                        ${timestamp} -in "${FILE}" -out "${FILE}.signed"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${OSSLSIGNCODE}" verify -CAfile "${CERT}" -in "${FILE}.signed"
                RESULT_VARIABLE verify_status OUTPUT_VARIABLE verify_output ERROR_VARIABLE verify_output)
if(NOT verify_status EQUAL 0)
  file(REMOVE "${FILE}.signed")
  string(REGEX MATCHALL "[^\n]*([Ff]ail|[Ee]rror|unsupported|purpose)[^\n]*" reasons "${verify_output}")
  list(JOIN reasons "\n  " reasons)
  message(FATAL_ERROR "${FILE}: its signature does not verify against ${CERT}:\n  ${reasons}")
endif()
file(RENAME "${FILE}.signed" "${FILE}")
