# Optional Authenticode signing of a launcher program once it is written.
set(SIGNING_CERTIFICATE "" CACHE FILEPATH
    "PKCS#12 file to sign the launcher with, its password in the environment variable SIGNING_PASSWORD at build time; empty: no signing")
set(SIGNING_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signature, so that it outlives the certificate; empty: no time stamp")
cmake_path(SET SIGN_LAUNCHER_SCRIPT NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../scripts/sign-launcher)

# A password handed to CMake would be stored in the clear in CMakeCache.txt.
if(DEFINED CACHE{SIGNING_PASSWORD} OR DEFINED SIGNING_PASSWORD)
    unset(SIGNING_PASSWORD CACHE)
    message(FATAL_ERROR "SIGNING_PASSWORD is read from the environment when the launcher is built; do not give it to CMake")
endif()

set(SIGNING_DEPENDS "")
if(SIGNING_CERTIFICATE)
    if(NOT EXISTS "${SIGNING_CERTIFICATE}")
        message(FATAL_ERROR "SIGNING_CERTIFICATE ${SIGNING_CERTIFICATE} does not exist")
    endif()
    # The signing step runs osslsigncode from the PATH; finding it now spares a
    # packager a failure at the end of a long build.
    find_program(OSSLSIGNCODE_EXECUTABLE osslsigncode)
    if(NOT OSSLSIGNCODE_EXECUTABLE)
        message(FATAL_ERROR "Signing the launcher needs osslsigncode (Debian package osslsigncode)")
    endif()
    # A new certificate or signing step writes and signs the program again.
    set(SIGNING_DEPENDS "${SIGNING_CERTIFICATE}" "${SIGN_LAUNCHER_SCRIPT}")
endif()

# The COMMAND arguments of add_custom_command that sign program in place, into
# out; empty when no certificate is set.
function(signing_commands out program)
    set(command "")
    if(SIGNING_CERTIFICATE)
        set(command COMMAND ${SIGN_LAUNCHER_SCRIPT} ${SIGNING_CERTIFICATE} ${program})
        if(SIGNING_TIMESTAMP_URL)
            list(APPEND command ${SIGNING_TIMESTAMP_URL})
        endif()
    endif()
    set(${out} "${command}" PARENT_SCOPE)
endfunction()

# Signs an executable target right after it is linked.
function(sign_launcher target)
    signing_commands(command $<TARGET_FILE:${target}>)
    if(NOT command)
        return()
    endif()
    # The signature belongs to the program as linked, so a new certificate or
    # signing step links and signs it again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SIGNING_DEPENDS})
    add_custom_command(TARGET ${target} POST_BUILD ${command}
        COMMENT "Signing $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
endfunction()
