#include "commandline.h"
#include "guientry.h"

#include <cstdio>
#include <dlfcn.h>
#include <QStringList>

namespace
{
int cannotStart(const char *why)
{
    std::fprintf(stderr, "Kelbo ne peut pas démarrer : %s\n", why);
    return 1;
}

// Loads the desktop program and hands it the process. The library's bare name is looked up
// through kelbo's own run path: beside the executable in the build tree, in Kelbo's private
// library folder once installed. Lazy binding: the GUI libraries' symbols are resolved as they
// are used rather than all at once before the window can show.
int startDesktop(int argc, char *argv[])
{
    void *library = dlopen(KELBO_GUI_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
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
