# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DPNG=file -P check-screenshot.cmake: fails unless PNG is a PNG picture at least the size
# of Kelbo's main window, so that a failed capture stops the build instead of shipping nothing.
if(NOT EXISTS "${PNG}")
    message(FATAL_ERROR "No screenshot at ${PNG}")
endif()
file(READ "${PNG}" header LIMIT 24 HEX)
if(NOT header MATCHES "^89504e470d0a1a0a........49484452")
    message(FATAL_ERROR "${PNG} is not a PNG picture")
endif()
# Width and height are the two big-endian words after "IHDR".
string(SUBSTRING "${header}" 32 8 width_hex)
string(SUBSTRING "${header}" 40 8 height_hex)
math(EXPR width "0x${width_hex}")
math(EXPR height "0x${height_hex}")
if(width LESS 200 OR height LESS 150)
    message(FATAL_ERROR "${PNG} is only ${width}x${height}: not Kelbo's main window")
endif()
message(STATUS "Screenshot ${PNG}: ${width}x${height}")
