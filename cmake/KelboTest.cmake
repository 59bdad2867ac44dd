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
#
# The suites of a folder share one precompiled header of the Qt headers they all include (QtTest,
# and QtWidgets for the widget tests): compiled once per folder instead of once per suite.
option(KELBO_TEST_PCH "Precompile the Qt headers the tests share" ON)
set(KELBO_TEST_PCH_unit <QtTest>)
set(KELBO_TEST_PCH_widgets <QtTest> <QtWidgets>)
set(KELBO_TEST_PCH_LIBRARIES_widgets Qt6::Widgets)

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
    if(KELBO_TEST_PCH)
        _kelbo_test_pch(${name} ${label})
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

# The folder's precompiled header, made by a small library of its own on first use, reused by the
# test name. It is built with the flags every suite of the folder has (the warnings, the
# sanitizers, the folder's Qt modules); a suite with others compiles the headers itself.
function(_kelbo_test_pch name label)
    set(holder kelbo_testpch_${label})
    if(NOT TARGET ${holder})
        set(source ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own unit.\n")
        add_library(${holder} STATIC ${source})
        target_link_libraries(${holder} PRIVATE Qt6::Test kelbo_testsupport kelbo_warnings
                                                ${KELBO_TEST_PCH_LIBRARIES_${label}})
        target_precompile_headers(${holder} PRIVATE ${KELBO_TEST_PCH_${label}})
    endif()
    target_precompile_headers(${name} REUSE_FROM ${holder})
endfunction()
