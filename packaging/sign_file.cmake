# Signs one Windows program in place with osslsigncode (SHA-256):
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
file(RENAME "${FILE}.signed" "${FILE}")
