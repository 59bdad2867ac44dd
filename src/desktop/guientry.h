// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "modules/loader.h"

// The desktop program (single instance, windows, tray icon, sound, D-Bus) lives in the kelbo-gui
// library, which the kelbo executable loads only when no command-line mode was asked for: the
// command-line modes then load QtCore and nothing more. This is the library's one entry point,
// called with main()'s arguments; it returns the process's exit status.
extern "C" int kelbo_gui_main(int argc, char *argv[]);

inline constexpr auto KelboGui = KELBO_MODULE("libkelbo-gui.so", kelbo_gui_main);
