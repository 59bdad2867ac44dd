# SPDX-License-Identifier: GPL-3.0-or-later
# Kelbo's install rules, written with kelbo_install() in place of install(), which notes for each
# rule:
# - the targets that build what it installs: the target kelbo-installable builds those and
#   nothing else, so that `make install` builds no test, benchmark or fuzzer;
# - the folder it installs into: before the first file is copied, the install writes down which
#   of these folders and of their parents do not exist yet (RecordInstallFolders.cmake), and
#   scripts/uninstall removes them again once they are empty. A folder that was there before the
#   install is never on that list.
# Include this file before any install rule: its own rule has to run first.
#
# kelbo_install(TARGETS TARGET... | FILES FILE... DESTINATION FOLDER [RENAME NAME]
#               [BUILT_BY TARGET...])
# BUILT_BY names the targets that make generated FILES.
add_custom_target(kelbo-installable)

install(CODE "
set(kelbo_install_folders \"$<TARGET_PROPERTY:kelbo-installable,KELBO_INSTALL_FOLDERS>\")
set(kelbo_install_record \"${PROJECT_BINARY_DIR}/install_folders.txt\")
include(\"${CMAKE_CURRENT_LIST_DIR}/RecordInstallFolders.cmake\")
")

function(kelbo_install kind)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESTINATION;RENAME" "BUILT_BY")
    if(NOT ARG_DESTINATION OR NOT ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kelbo_install(${kind} ...): what to install and its DESTINATION")
    endif()
    if(kind STREQUAL "TARGETS" AND NOT ARG_RENAME)
        install(TARGETS ${ARG_UNPARSED_ARGUMENTS} DESTINATION ${ARG_DESTINATION})
        add_dependencies(kelbo-installable ${ARG_UNPARSED_ARGUMENTS} ${ARG_BUILT_BY})
    elseif(kind STREQUAL "FILES")
        set(rename)
        if(ARG_RENAME)
            set(rename RENAME ${ARG_RENAME})
        endif()
        install(FILES ${ARG_UNPARSED_ARGUMENTS} DESTINATION ${ARG_DESTINATION} ${rename})
        if(ARG_BUILT_BY)
            add_dependencies(kelbo-installable ${ARG_BUILT_BY})
        endif()
    else()
        message(FATAL_ERROR "kelbo_install(${kind} ...): TARGETS or FILES (RENAME: FILES only)")
    endif()
    set_property(TARGET kelbo-installable APPEND PROPERTY KELBO_INSTALL_FOLDERS ${ARG_DESTINATION})
endfunction()
