include(GoogleTest)
enable_testing()

# veldrix_add_test(NAME SOURCES a.cpp ... LIBS lib ...)
# Natively each GoogleTest case is its own ctest test. Under Wine one process runs the whole
# executable, since every Wine start costs time.
function(veldrix_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    if(WIN32)
        add_test(NAME ${name} COMMAND ${name})
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()
