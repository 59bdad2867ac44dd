// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The accounts' passwords in the desktop's secret store (the Secret Service: GNOME Keyring,
// KeePassXC, KWallet), through libsecret, under the schema io.github.kelbo.kelbo.Account with the
// account's address and user name as attributes. Every reason is French.

struct SecretResult {
    bool ok = false;
    QString secret; // what a lookup found
    QString error;
};

SecretResult storePassword(const QString &url, const QString &user, const QString &password);
// No password stored for the account is an error too: the account must be added again. A password
// in a locked store is asked to be unlocked (the store prompts the user); one that stays locked
// is said to be so.
SecretResult lookupPassword(const QString &url, const QString &user);
SecretResult clearPassword(const QString &url, const QString &user);
