// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
// The file fileName in the folder folder, relative to the running executable's folder.
std::string besideExecutable(const char *folder, const char *fileName)
{
    // readlink writes no terminating null, so the path is built from the length it returns. A
    // failure (-1) or an empty result gives an empty path, which librarySymbol reports as its own
    // error.
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    std::string path(exe, size_t(length));
    // Cutting after the last slash keeps the executable's folder with its slash, so
    // "/opt/kelbo/bin/kelbo" becomes "/opt/kelbo/bin/" before folder and fileName are appended.
    path.erase(path.rfind('/') + 1);
    path += folder;
    path += '/';
    path += fileName;
    return path;
}
} // namespace

std::string kelboLibraryPath(const char *fileName)
{
    return besideExecutable(KELBO_MODULE_DIR, fileName);
}

std::string kelboDataPath(const char *fileName)
{
    return besideExecutable(KELBO_DATA_DIR, fileName);
}

void *librarySymbol(const std::string &path, const char *symbol, std::string *error)
{
    if (path.empty()) {
        *error = "son propre emplacement est introuvable (/proc/self/exe)";
        return nullptr;
    }
    // Clearing dlerror first ties the message read below to this dlopen or dlsym. When it still
    // gives nothing, the path stands in as the reason.
    dlerror();
    void *library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    void *entry = library ? dlsym(library, symbol) : nullptr;
    if (!entry) {
        const char *why = dlerror();
        *error = why ? why : path;
    }
    return entry;
}
