// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Kelbo's own libraries (the desktop program, the iCalendar export) live in its private library
// folder, KELBO_MODULE_DIR from the folder of the running executable: where the build puts them
// and where the install does. kelbo loads each only for the mode that needs it.

// The entry point symbol of the library fileName, loaded once and kept until the process ends;
// null, with the loader's reason in *error, when it cannot be had. Lazy binding: a library's own
// symbols are resolved as they are used rather than all at once.
void *kelboLibraryEntry(const char *fileName, const char *symbol, std::string *error);
