// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "guientry.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <QStringList>
#include <string>
#include <unistd.h>

namespace
{
int cannotStart(const char *why)
{
    std::fprintf(stderr, "Kelbo ne peut pas démarrer : %s\n", why);
    return 1;
}

// The GUI library: KELBO_GUI_LIBRARY from the folder of the running executable, where the build
// puts it and where the install does (Kelbo's private library folder).
std::string guiLibraryPath()
{
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    std::string path(exe, size_t(length));
    path.erase(path.rfind('/') + 1);
    return path + KELBO_GUI_LIBRARY;
}

// Loads the desktop program and hands it the process. Lazy binding: the GUI libraries' symbols
// are resolved as they are used rather than all at once before the window can show.
int startDesktop(int argc, char *argv[])
{
    const std::string path = guiLibraryPath();
    if (path.empty())
        return cannotStart("son propre emplacement est introuvable (/proc/self/exe)");
    void *library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return cannotStart(dlerror());
    const auto entry = reinterpret_cast<KelboGuiMain>(dlsym(library, KelboGuiMainName));
    if (!entry)
        return cannotStart(dlerror());
    // The library stays loaded until the process ends: Qt's own cleanup at exit runs its code.
    return entry(argc, argv);
}
} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (const auto status = runCommandLine(args))
        return *status;
    return startDesktop(argc, argv);
}
