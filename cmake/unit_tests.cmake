# Registers a GoogleTest program with ctest. Windows test programs run through
# Wine (the cross-compiling emulator) and need the shared wineserver fixture,
# which keeps each start cheap. Further arguments go to gtest_discover_tests
# (TEST_FILTER, say).
function(project_gtest target)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
    project_warnings(${target})
    if(WIN32)
        set(limit)
        if(WINE_EMULATED)
            # Under qemu a 32-bit Wine process now and then stops for good:
            # a thread that Wine has just started waits on the server's
            # reply pipe of the main thread, which then waits for a reply
            # that the other took. Each case has a short limit, and
            # scripts/test runs a case that reached it once more.
            set(limit TIMEOUT 120)
        endif()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${ARGN}
                             PROPERTIES FIXTURES_REQUIRED wine ${limit})
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${ARGN})
    endif()
endfunction()
