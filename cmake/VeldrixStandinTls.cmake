# The local stand-in's TLS files, made once per build folder when first configured: its own
# certificate authority and the stand-in's certificate for 127.0.0.1. Only the stand-in serves with
# them, and only the tests and a build pointed at the stand-in trust the authority.
set(VELDRIX_STANDIN_TLS_DIR ${CMAKE_BINARY_DIR}/standin-tls)
set(VELDRIX_STANDIN_CA_FILE ${VELDRIX_STANDIN_TLS_DIR}/ca.pem)
set(VELDRIX_STANDIN_CERT_FILE ${VELDRIX_STANDIN_TLS_DIR}/server.pem)
set(VELDRIX_STANDIN_KEY_FILE ${VELDRIX_STANDIN_TLS_DIR}/server-key.pem)
if(NOT EXISTS ${VELDRIX_STANDIN_CA_FILE})
    execute_process(
        COMMAND bash ${PROJECT_SOURCE_DIR}/tools/service_standin/make_tls_files.sh
                ${VELDRIX_STANDIN_TLS_DIR}
        RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
        message(FATAL_ERROR "cannot make the stand-in's TLS files (openssl)")
    endif()
endif()
