# SPDX-License-Identifier: GPL-3.0-or-later
# kelbo_add_test(NAME SOURCES src... LIBRARIES lib... [ENVIRONMENT var=value...])
# Builds a QtTest executable with the shared test support (tests/support) and registers it with
# CTest. Each test gets its own configuration and cache folders so that no test can touch the
# user's data file or a running Kelbo's folder. The test is labelled after its folder (unit, widgets: `ctest -L unit`) and gets that
# label's timeout.
set(KELBO_TEST_TIMEOUT_unit 120)
set(KELBO_TEST_TIMEOUT_widgets 300)

function(kelbo_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test kelbo_testsupport kelbo_warnings
                                          ${ARG_LIBRARIES})
    get_filename_component(label ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    if(NOT DEFINED KELBO_TEST_TIMEOUT_${label})
        message(FATAL_ERROR "kelbo_add_test: no timeout for tests in the folder ${label}")
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS ${label}
        TIMEOUT ${KELBO_TEST_TIMEOUT_${label}}
        ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.config;XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.cache;${ARG_ENVIRONMENT}")
endfunction()
