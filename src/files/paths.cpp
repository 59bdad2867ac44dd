// SPDX-License-Identifier: GPL-3.0-or-later
#include "paths.h"

#include <QDir>
#include <QStandardPaths>

QString kelboFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelbo");
}

// The first entry that matches name ignoring case wins; with none, folder/name is returned, so a
// file created later gets name's exact case.
QString findFileIgnoringCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // Hidden and System are included so that a name starting with a dot, or a broken link, is
    // still found.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

QString dataFilePath()
{
    return findFileIgnoringCase(kelboFolder(), QStringLiteral("Kelbconf.ini"));
}

QString soundSwitchPath()
{
    return findFileIgnoringCase(kelboFolder(), QStringLiteral("Kelsnd.wav"));
}
