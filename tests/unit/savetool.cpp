// SPDX-License-Identifier: GPL-3.0-or-later
// A small program for the tests that inject system errors with strace: saves a one-entry file,
// or reads one, at the path given, and prints the reason of a failure on standard output.
// Nothing is written to any descriptor before the save or the read, so an injection that hits
// the first write() hits the save's.
#include "data/datafile.h"
#include "files/privatefile.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    QString error;
    if (std::strcmp(argv[1], "save") == 0) {
        EntryTable birthdays;
        birthdays.append({Cell("15"), Cell("03"), Cell("1970"), Cell("Marie")});
        error = SaveDataFile(path, Settings::defaults(), birthdays, {}).error;
    } else {
        const Outcome<QByteArray> read = readDataFile(path);
        error = read.ok ? QString() : read.error;
    }
    const QByteArray out = error.toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return error.isEmpty() ? 0 : 1;
}
