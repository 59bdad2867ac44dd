// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelock.h"

#include <QString>

// The lock that every writer of the data file holds from the moment it reads or compares the file
// to the moment its new file has taken the old one's place: an advisory lock (flock) on
// "Kelbconf.ini.lock" beside the data file. Kelbo's writers (the configuration window's save, an
// import, another Kelbo sharing the home) thus take turns; the system lets the lock go when its
// holder ends, even killed, so none is ever left behind. Programs that know nothing of it (a text
// editor, a sync tool) are caught by comparing the file again before the rename.
class WriterLock
{
public:
    // How long a writer waits for another one to finish.
    static constexpr int WaitMs = 5000;

    // Takes the lock of the data file at dataFile, waiting up to waitMs; the folder is created
    // (private) when missing.
    explicit WriterLock(const QString &dataFile, int waitMs = WaitMs);

    bool held() const { return m_lock.held(); }
    // Why the lock is not held, in French.
    QString error() const { return m_error; }
    void release() { m_lock.release(); }

    // The lock file of the data file at dataFile.
    static QString lockPath(const QString &dataFile);

private:
    FileLock m_lock;
    QString m_error;
};
