# Run at build time by check_payload_set() (payload.cmake):
#   cmake -DHZL=... -DROWS_FILE=... -DSCRATCH=... -DSTAMP=... -P check_payload_set.cmake
# ROWS_FILE holds one row a line, "name|file|source": source is the plain
# file that the build packed the row from, "-" for a row given as it is, and
# empty for a row that is not compressed. Every compressed row is expanded
# with hzl, a packed one must come back equal to its source, and a failure
# stops the build naming the file. Prints one line per row.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/payload.cmake)

# Percent of whole in tenths, as text ("44.8%").
function(percent part whole out)
    math(EXPR tenths "(${part} * 1000 + ${whole} / 2) / ${whole}")
    math(EXPR units "${tenths} / 10")
    math(EXPR tenth "${tenths} % 10")
    set(${out} "${units}.${tenth}%" PARENT_SCOPE)
endfunction()

file(STRINGS "${ROWS_FILE}" rows)
file(REMOVE "${STAMP}")
foreach(row IN LISTS rows)
    payload_row("${row}" name file source)
    file(SIZE "${file}" size)
    if(source STREQUAL "")
        message("payload: ${name}: ${size} bytes")
        continue()
    endif()

    file(REMOVE "${SCRATCH}")
    execute_process(COMMAND "${HZL}" expand "${file}" "${SCRATCH}"
                    RESULT_VARIABLE result ERROR_VARIABLE failure OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        string(STRIP "${failure}" failure)
        message(FATAL_ERROR "payload: ${name} (${file}) does not expand: ${failure}")
    endif()
    file(SIZE "${SCRATCH}" expanded)
    if(NOT source STREQUAL "-")
        execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}" "${source}"
                        RESULT_VARIABLE differs)
        if(NOT differs EQUAL 0)
            message(FATAL_ERROR "payload: ${name} (${file}) does not expand to its source ${source}")
        endif()
    endif()
    file(REMOVE "${SCRATCH}")
    if(expanded GREATER 0)
        percent(${size} ${expanded} ratio)
    else()
        set(ratio "-")
    endif()
    message("payload: ${name}: ${size} bytes, expands to ${expanded} bytes, ${ratio}")
endforeach()
file(TOUCH "${STAMP}")
