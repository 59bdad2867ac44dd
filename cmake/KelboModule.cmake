# SPDX-License-Identifier: GPL-3.0-or-later
# Kelbo's own libraries that are loaded, never linked: the desktop program (kelbo-gui), the sound
# system (kelbo-sound), the iCalendar export (kelbo-ics) and the accounts' network side
# (kelbo-dav). They all live in Kelbo's private library folder, KELBO_MODULE_DIR from the folder of
# the kelbo executable, the same in the build tree as once installed, together with the sound
# player kelbo-play (src/sound), the one program that loads kelbo-sound. Each exports its one
# entry point only (ENTRY, the C function that its header declares with KELBO_MODULE,
# modules/loader.h), so the copies of the static libraries inside it stay private to it. Kelbo's data folder (KELBO_DATA_DIR, the birthday tune that the
# sound system plays) is found the same way.
#
# kelbo_add_module(NAME SOURCES... ENTRY FUNCTION [LIBRARIES LIBS...])
include(GNUInstallDirs)
file(RELATIVE_PATH KELBO_MODULE_DIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/kelbo)
# The folder the kelbo executable is built in (src/cli puts it there).
set(KELBO_PROGRAM_BUILD_DIR ${PROJECT_BINARY_DIR}/src)
cmake_path(ABSOLUTE_PATH KELBO_MODULE_DIR BASE_DIRECTORY ${KELBO_PROGRAM_BUILD_DIR}
           NORMALIZE OUTPUT_VARIABLE KELBO_MODULE_BUILD_DIR)
cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${KELBO_MODULE_BUILD_DIR} kelbo_module_in_build)
if(NOT kelbo_module_in_build)
    message(FATAL_ERROR "Kelbo's library folder, ${KELBO_MODULE_DIR} from the program's, would "
                        "fall outside the build tree; choose CMAKE_INSTALL_LIBDIR under the prefix")
endif()

# Kelbo's data folder (the birthday tune), KELBO_DATA_DIR from the folder of the kelbo executable,
# the same in the build tree as once installed.
file(RELATIVE_PATH KELBO_DATA_DIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/kelbo)
cmake_path(ABSOLUTE_PATH KELBO_DATA_DIR BASE_DIRECTORY ${KELBO_PROGRAM_BUILD_DIR}
           NORMALIZE OUTPUT_VARIABLE KELBO_DATA_BUILD_DIR)
cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${KELBO_DATA_BUILD_DIR} kelbo_data_in_build)
if(NOT kelbo_data_in_build)
    message(FATAL_ERROR "Kelbo's data folder, ${KELBO_DATA_DIR} from the program's, would "
                        "fall outside the build tree; choose CMAKE_INSTALL_DATADIR under the prefix")
endif()

function(kelbo_add_module name)
    cmake_parse_arguments(ARG "" "ENTRY" "LIBRARIES" ${ARGN})
    if(NOT ARG_ENTRY)
        message(FATAL_ERROR "kelbo_add_module(${name}): ENTRY names the library's entry point")
    endif()
    # The linker version script that keeps every symbol but the entry point local.
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    file(CONFIGURE OUTPUT ${map} CONTENT [[
/* The @name@ module exports its entry point and nothing else. */
{
    global:
        @ARG_ENTRY@;
    local:
        *;
};
]] @ONLY)
    add_library(${name} MODULE ${ARG_UNPARSED_ARGUMENTS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} kelbo_warnings)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON
                                             LIBRARY_OUTPUT_DIRECTORY ${KELBO_MODULE_BUILD_DIR})
    target_link_options(${name} PRIVATE LINKER:--version-script=${map})
    # A library the module needs but does not link shows at link time, not at the user's start.
    # Not with the sanitizers: clang leaves their runtime to the executable.
    if(NOT KELBO_SANITIZE AND NOT KELBO_FUZZ)
        target_link_options(${name} PRIVATE LINKER:--no-undefined)
    endif()
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
    kelbo_install(TARGETS ${name} DESTINATION ${CMAKE_INSTALL_LIBDIR}/kelbo)
endfunction()
