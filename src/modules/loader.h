// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Kelbo's four own libraries (the desktop program, libkelbo-gui.so; the sound system,
// libkelbo-sound.so; the iCalendar export, libkelbo-ics.so; the accounts' network side,
// libkelbo-dav.so) live in its private library folder, KELBO_MODULE_DIR from the folder of the
// running executable: where the build puts them and where the install does, beside the sound
// player kelbo-play, which loads the sound system. Each is loaded only when it is needed and
// exports one C function, its entry point, which the library's own header declares together with
// its KelboModule.

// One of Kelbo's libraries: its file in that folder and the name of its entry point, a function
// of type Entry.
template <typename Entry> struct KelboModule {
    const char *fileName;
    const char *entryName;
};

// The KelboModule of the library fileName whose entry point is the function entry: its type and
// its name are both taken from entry's declaration, so that they cannot drift apart.
#define KELBO_MODULE(fileName, entry) (KelboModule<decltype(&entry)>{fileName, #entry})

// The path of the library fileName in Kelbo's library folder; empty when the executable's own
// path is unknown.
std::string kelboLibraryPath(const char *fileName);

// The path of the file fileName in Kelbo's data folder, KELBO_DATA_DIR from the folder of the
// running executable (the birthday tune); empty when the executable's own path is unknown.
std::string kelboDataPath(const char *fileName);

// The symbol of the library at path, untyped: loadEntry() is the typed way to it.
void *librarySymbol(const std::string &path, const char *symbol, std::string *error);

// The entry point of module, from the library at path: the library is loaded once and kept until
// the process ends. Null, with the loader's reason in *error, when it cannot be had. Lazy
// binding: a library's own symbols are resolved as they are used rather than all at once.
template <typename Entry>
Entry loadEntry(const KelboModule<Entry> &module, const std::string &path, std::string *error)
{
    // The one place where a library's symbol becomes a function: its type is the one the
    // library's header declares.
    return reinterpret_cast<Entry>(librarySymbol(path, module.entryName, error));
}

// The entry point of module, from its library in Kelbo's library folder.
template <typename Entry> Entry loadEntry(const KelboModule<Entry> &module, std::string *error)
{
    return loadEntry(module, kelboLibraryPath(module.fileName), error);
}
