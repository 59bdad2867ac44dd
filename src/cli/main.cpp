// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "desktop/guientry.h"
#include "modules/loader.h"

#include <cstdio>
#include <cstdlib>
#include <QStringList>
#include <string>

namespace
{
int cannotStart(const char *why)
{
    std::fprintf(stderr, "Kelbo ne peut pas démarrer : %s\n", why);
    return 1;
}

// Whether the desktop program has a display to open: an X11 or a Wayland session, or a platform
// named outright (QT_QPA_PLATFORM, as the tests' offscreen one).
bool hasGraphicalSession()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// Loads the desktop program and hands it the process.
int startDesktop(int argc, char *argv[])
{
    // Without a display Qt would end the process in English, with a core dump.
    if (!hasGraphicalSession())
        return cannotStart("aucune session graphique trouvée (ni DISPLAY ni WAYLAND_DISPLAY "
                           "n'est défini). Lancez Kelbo depuis le bureau, ou utilisez kelbo "
                           "--list.");
    std::string error;
    const auto entry = loadEntry(KelboGui, &error);
    if (!entry)
        return cannotStart(error.c_str());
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
