// SPDX-License-Identifier: GPL-3.0-or-later
#include "writerlock.h"

#include <QFileInfo>

// The lock has a fixed name in the data file's absolute folder, so every data file in one folder
// shares a single lock.
QString WriterLock::lockPath(const QString &dataFile)
{
    return QFileInfo(dataFile).absolutePath() + QStringLiteral("/Kelbconf.ini.lock");
}

WriterLock::WriterLock(const QString &dataFile, int waitMs)
    : m_lock(lockPath(dataFile), QStringLiteral("le fichier de données"), waitMs)
{
    // (waitMs + 999) / 1000 rounds up to whole seconds: 5000 gives 5 and 1500 gives 2.
    m_error = m_lock.busy() ? QStringLiteral("un autre programme Kelbo enregistre le fichier de "
                                             "données depuis plus de %1 secondes ; réessayez "
                                             "dans un instant")
                                  .arg((waitMs + 999) / 1000)
                            : m_lock.error();
}
