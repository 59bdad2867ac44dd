# kelbo_add_test(NAME SOURCES src... LIBRARIES lib... [ENVIRONMENT var=value...])
# Builds a QtTest executable and registers it with CTest. Each test gets its own configuration
# folder so that no test can touch the user's data file.
function(kelbo_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test kelbo_warnings ${ARG_LIBRARIES})
    target_compile_definitions(${name} PRIVATE
        KELBO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.config;${ARG_ENVIRONMENT}")
endfunction()
