// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QString>

// An advisory lock (flock) on a lock file of its own, the one way Kelbo's writers take turns (the
// data file's writers, the account commands). The lock file is created private in a private
// folder, never through a link; the system lets the lock go when its holder ends, even killed, so
// none is ever left behind.
class FileLock
{
public:
    // Takes the lock on the file at path, waiting up to waitMs for another holder to let it go;
    // waiting is called once when the lock is not free at once. what names the locked thing in
    // the French reason of a failure ("impossible de verrouiller <what> : <reason>").
    FileLock(const QString &path, const QString &what, int waitMs,
             const std::function<void()> &waiting = {});
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool held() const { return m_fd >= 0; }
    // Not held because another holder kept the lock for the whole wait.
    bool busy() const { return m_busy; }
    // Why the lock is not held, in French; empty when busy() (the holder says it its own way).
    QString error() const { return m_error; }
    void release();

private:
    int m_fd = -1;
    bool m_busy = false;
    QString m_error;
};
