// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/filelock.h"

#include <functional>
#include <QString>

// The lock the account commands take turns with: an advisory lock (flock) on
// "kelbo-accounts.ini.lock" beside the accounts file. A sync holds it from its reading of the
// accounts and the sync state to its last writing of the state, so that two syncs (the running
// Kelbo's hourly one and one typed in a terminal) never work from the same state at once, which
// would make the second forget what the first learnt; --account-add and --account-remove hold it
// while they change the accounts file and the state. The system lets it go when its holder ends,
// even killed.
class AccountsLock
{
public:
    // Takes the lock, waiting up to waitMs for another holder to let it go; waiting is called
    // once when the lock is not free at once (to say so).
    AccountsLock(int waitMs, const std::function<void()> &waiting);

    bool held() const { return m_lock.held(); }
    // Why the lock is not held, in French.
    QString error() const { return m_error; }

private:
    FileLock m_lock;
    QString m_error;
};
