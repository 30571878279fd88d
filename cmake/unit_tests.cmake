# Registers a GoogleTest program with ctest. Windows test programs run through
# Wine (the cross-compiling emulator) and need the shared wineserver fixture,
# which keeps each start cheap.
function(project_gtest target)
    # EMULATED_EXCLUDE: a gtest filter of cases left out of the run under qemu.
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "EMULATED_EXCLUDE" "")
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
    project_warnings(${target})
    if(WIN32 AND WINE_EMULATED)
        # One process with all of its cases: no discovery, no start per case.
        # Under qemu a 32-bit Wine process now and then stops for good: a
        # thread that Wine has just started waits on the server's reply pipe
        # of the main thread, which then waits for a reply that the other
        # took. The limit is kept short, and scripts/test runs a program
        # that reached it once more. Each runs alone, which made the stop
        # rarer (beside the launcher's smoke group it came in three runs of
        # three).
        set(filter)
        if(arg_EMULATED_EXCLUDE)
            set(filter --gtest_filter=-${arg_EMULATED_EXCLUDE})
        endif()
        add_test(NAME ${target} COMMAND ${target} ${filter})
        set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 400 RUN_SERIAL TRUE)
    elseif(WIN32)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                             PROPERTIES FIXTURES_REQUIRED wine)
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
