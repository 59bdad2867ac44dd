// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for kelbo --list: a program that links QtCore only, reads the same data file into a
// QString and prints how many lines it has. What kelbo --list costs beyond this is Kelbo's own.
// Usage: qtcore_read FILE
#include <cstdio>
#include <QFile>
#include <QString>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromLatin1(file.readAll());
    std::printf("%lld\n", static_cast<long long>(text.count(u'\n')));
    return 0;
}
