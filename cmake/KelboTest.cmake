# SPDX-License-Identifier: GPL-3.0-or-later
# kelbo_add_test(NAME SOURCES src... LIBRARIES lib... [ENVIRONMENT var=value...])
# Builds a QtTest executable with the shared test support (tests/support) and registers it with
# CTest. Each test gets its own configuration, cache and state folders so that no test can touch
# the user's data file, the day of their last pass or a running Kelbo's folder. The test is
# labelled after its folder (unit, widgets: `ctest -L unit`) and gets that label's timeout.
#
# kelbo_add_e2e_test(NAME SCRIPT [TIMEOUT seconds] [ARGS arg...])
# Registers an end-to-end script of tests/e2e, run by bash with the kelbo binary and then ARGS
# as its arguments, labelled e2e (`ctest -LE e2e` leaves them out).
set(KELBO_TEST_TIMEOUT_unit 120)
set(KELBO_TEST_TIMEOUT_widgets 300)
set(KELBO_TEST_TIMEOUT_e2e 120)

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
        ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.config;XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.cache;XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.state;${ARG_ENVIRONMENT}")
endfunction()

function(kelbo_add_e2e_test name script)
    cmake_parse_arguments(ARG "" "TIMEOUT" "ARGS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT ${KELBO_TEST_TIMEOUT_e2e})
    endif()
    add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${script} $<TARGET_FILE:kelbo>
                                  ${ARG_ARGS})
    set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT ${ARG_TIMEOUT})
endfunction()
