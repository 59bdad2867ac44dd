// SPDX-License-Identifier: GPL-3.0-or-later
#include "modules.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

// The library is looked for in KELBO_MODULE_DIR under the executable's folder. error must not be
// null on failure, since it is written without a check.
void *kelboLibraryEntry(const char *fileName, const char *symbol, std::string *error)
{
    char exe[PATH_MAX];
    // One byte is kept spare and the length is used explicitly, because readlink does not
    // NUL-terminate.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        *error = "son propre emplacement est introuvable (/proc/self/exe)";
        return nullptr;
    }
    std::string path(exe, size_t(length));
    // This keeps the trailing slash and drops the executable's name: "/usr/bin/kelbo" becomes
    // "/usr/bin/".
    path.erase(path.rfind('/') + 1);
    path += KELBO_MODULE_DIR;
    path += '/';
    path += fileName;
    void *library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    void *entry = library ? dlsym(library, symbol) : nullptr;
    if (!entry) {
        // dlerror can return null; the library's path is then the message.
        const char *why = dlerror();
        *error = why ? why : path;
    }
    return entry;
}
