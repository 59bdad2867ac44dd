# SPDX-License-Identifier: GPL-3.0-or-later
# The first step of Kelbo's install (KelboInstall.cmake), before any file is copied: writes to
# kelbo_install_record the folders that the install is about to make, those of
# kelbo_install_folders (relative to the prefix, or absolute) and their parents that do not exist
# yet, one a line, as they lie on disk (under DESTDIR). scripts/uninstall removes them once they
# are empty. A folder that the record of an earlier install of this build made, and that this
# install uses again, stays on the record: installing twice and then uninstalling leaves nothing.
# Install scripts run under old policies; this file is read in a policy scope of its own.
cmake_policy(VERSION 3.21)
set(destdir "$ENV{DESTDIR}")
if(destdir AND NOT IS_ABSOLUTE "${destdir}")
    get_filename_component(destdir "${destdir}" ABSOLUTE)
endif()
set(used)
set(created)
foreach(folder IN LISTS kelbo_install_folders)
    if(NOT IS_ABSOLUTE "${folder}")
        set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    cmake_path(SET folder NORMALIZE "${destdir}${folder}")
    cmake_path(GET folder ROOT_PATH root)
    # From the folder up to the root: the folders of this install, and those it makes.
    while(NOT folder STREQUAL root AND NOT folder STREQUAL "")
        string(REGEX REPLACE "/+$" "" folder "${folder}")
        list(APPEND used "${folder}")
        if(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
            list(APPEND created "${folder}")
        endif()
        cmake_path(GET folder PARENT_PATH folder)
    endwhile()
endforeach()

if(EXISTS "${kelbo_install_record}")
    file(STRINGS "${kelbo_install_record}" earlier)
    foreach(folder IN LISTS earlier)
        if(folder IN_LIST used)
            list(APPEND created "${folder}")
        endif()
    endforeach()
endif()
list(REMOVE_DUPLICATES created)
list(SORT created)
list(JOIN created "\n" lines)
if(lines)
    string(APPEND lines "\n")
endif()
file(WRITE "${kelbo_install_record}" "${lines}")
