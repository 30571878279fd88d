# Optional Authenticode signing of a launcher program after it is linked.
set(SIGNING_CERTIFICATE "" CACHE FILEPATH
    "PKCS#12 file to sign the launcher with, its password in the environment variable SIGNING_PASSWORD at build time; empty: no signing")
cmake_path(SET SIGN_LAUNCHER_SCRIPT NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../scripts/sign-launcher)

# A password handed to CMake would be stored in the clear in CMakeCache.txt.
if(DEFINED CACHE{SIGNING_PASSWORD} OR DEFINED SIGNING_PASSWORD)
    unset(SIGNING_PASSWORD CACHE)
    message(FATAL_ERROR "SIGNING_PASSWORD is read from the environment when the launcher is built; do not give it to CMake")
endif()

function(sign_launcher target)
    if(NOT SIGNING_CERTIFICATE)
        return()
    endif()
    if(NOT EXISTS "${SIGNING_CERTIFICATE}")
        message(FATAL_ERROR "SIGNING_CERTIFICATE ${SIGNING_CERTIFICATE} does not exist")
    endif()
    # The signing step runs osslsigncode from the PATH; finding it now spares a
    # packager a failure at the end of a long build.
    find_program(OSSLSIGNCODE_EXECUTABLE osslsigncode)
    if(NOT OSSLSIGNCODE_EXECUTABLE)
        message(FATAL_ERROR "Signing the launcher needs osslsigncode (Debian package osslsigncode)")
    endif()
    # The signature belongs to the program as linked, so a new certificate or
    # signing step links and signs it again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${SIGNING_CERTIFICATE}" "${SIGN_LAUNCHER_SCRIPT}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${SIGN_LAUNCHER_SCRIPT} ${SIGNING_CERTIFICATE} $<TARGET_FILE:${target}>
        COMMENT "Signing $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
endfunction()
