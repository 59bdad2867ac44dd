// SPDX-License-Identifier: GPL-3.0-or-later
#include "accountslock.h"

#include "accounts.h"

namespace
{
QString accountsLockPath()
{
    // The lock file's name is the accounts file's path with ".lock" added.
    return accountsFilePath() + QStringLiteral(".lock");
}
} // namespace

AccountsLock::AccountsLock(int waitMs, const std::function<void()> &waiting)
    : m_lock(accountsLockPath(), accountsLockPath(), waitMs, waiting)
{
    // waitMs is rounded up to whole minutes: 90000 ms gives (90000 + 59999) / 60000 = 2. When the
    // lock is not merely busy, FileLock's own error is used.
    m_error = m_lock.busy() ? QStringLiteral("une autre synchronisation des comptes dure depuis "
                                             "plus de %1 minutes ; réessayez plus tard")
                                  .arg((waitMs + 59999) / 60000)
                            : m_lock.error();
}
