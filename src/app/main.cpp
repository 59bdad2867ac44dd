#include "commandline.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (const auto status = runCommandLine(args))
        return *status;
    QCoreApplication app(argc, argv);
    return *runCommandLine({args.value(0), QStringLiteral("--list")});
}
