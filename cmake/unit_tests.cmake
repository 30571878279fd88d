# Registers a GoogleTest program with ctest. Windows test programs run through
# Wine (the cross-compiling emulator) and need the shared wineserver fixture,
# which keeps each start cheap.
function(project_gtest target)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
    project_warnings(${target})
    if(WIN32 AND WINE_EMULATED)
        # One process with all of its cases: no discovery, no start per case.
        # Each runs alone: beside the launcher's smoke group, expand_tests
        # was seen to wait on the Wine server for good in one of its cases
        # (three runs out of three), and alone it did not.
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 1200 RUN_SERIAL TRUE)
    elseif(WIN32)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                             PROPERTIES FIXTURES_REQUIRED wine)
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
