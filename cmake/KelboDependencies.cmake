# SPDX-License-Identifier: GPL-3.0-or-later
# Looks for every library Kelbo builds against before anything else, so that a machine missing
# several learns all of them at once, each with the Debian package that brings it (other
# systems name theirs alike). The folders below still ask for what they use; by then it is found.

set(_kelbo_missing)
macro(_kelbo_missing what package)
    list(APPEND _kelbo_missing "  ${what} (Debian: ${package})")
endmacro()

set(_kelbo_qt_components Core Gui Widgets DBus Network Svg)
if(BUILD_TESTING)
    list(APPEND _kelbo_qt_components Test)
endif()
find_package(Qt6 6.4 QUIET COMPONENTS ${_kelbo_qt_components})
foreach(component IN LISTS _kelbo_qt_components)
    if(NOT Qt6${component}_FOUND)
        if(component STREQUAL "Svg")
            _kelbo_missing("Qt 6 Svg, 6.4 or later" qt6-svg-dev)
        else()
            _kelbo_missing("Qt 6 ${component}, 6.4 or later" qt6-base-dev)
        endif()
    endif()
endforeach()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
    _kelbo_missing("pkg-config" pkg-config)
else()
    foreach(module_package IN ITEMS libcanberra=libcanberra-dev libical=libical-dev
                                    libsecret-1=libsecret-1-dev xcb=libxcb1-dev)
        string(REPLACE "=" ";" module_package ${module_package})
        list(GET module_package 0 module)
        list(GET module_package 1 package)
        pkg_check_modules(_kelbo_probe_${module} QUIET ${module})
        if(NOT _kelbo_probe_${module}_FOUND)
            _kelbo_missing(${module} ${package})
        endif()
    endforeach()
endif()

if(_kelbo_missing)
    list(JOIN _kelbo_missing "\n" _kelbo_missing_text)
    message(FATAL_ERROR "Kelbo cannot be built: these libraries (with their development files) "
                        "are missing:\n${_kelbo_missing_text}\n"
                        "On Debian, `make deps` installs them.")
endif()
