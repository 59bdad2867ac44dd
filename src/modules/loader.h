// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Kelbo's own libraries (the desktop program, the sound system, the iCalendar export) live in its
// private library folder, KELBO_MODULE_DIR from the folder of the running executable: where the
// build puts them and where the install does. Each is loaded only when it is needed.

// The path of the library fileName in that folder; empty when the executable's own path is
// unknown.
std::string kelboLibraryPath(const char *fileName);

// The entry point symbol of the library at path, loaded once and kept until the process ends;
// null, with the loader's reason in *error, when it cannot be had. Lazy binding: a library's own
// symbols are resolved as they are used rather than all at once.
void *libraryEntry(const std::string &path, const char *symbol, std::string *error);

// Both: the entry point of Kelbo's library fileName.
void *kelboLibraryEntry(const char *fileName, const char *symbol, std::string *error);
