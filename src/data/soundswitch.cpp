// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundswitch.h"

#include "files/paths.h"
#include "files/systemerror.h"

#include <cerrno>
#include <QFile>
#include <QFileInfo>

Outcome<> installSoundSwitch(const QString &clipPath)
{
    const QString path = soundSwitchPath();
    // An existing switch file, whatever it holds, is left alone and counts as success.
    if (QFileInfo::exists(path))
        return {true, QString()};
    QFile clip(clipPath);
    // A clip that cannot be opened is reported as missing, whatever the cause.
    if (!clip.open(QIODevice::ReadOnly))
        return {false, systemErrorText(ENOENT)};
    return writePrivateFile(path, clip.readAll());
}
