// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/outcome.h"

#include <QString>

// The accounts' passwords in the desktop's secret store (the Secret Service: GNOME Keyring,
// KeePassXC, KWallet), through libsecret, under the schema io.github.kelbo.kelbo.Account with the
// account's address and user name as attributes. Every reason is French.

Outcome<> storePassword(const QString &url, const QString &user, const QString &password);
// The password stored for the account. No password stored is an error too: the account must be
// added again. A password in a locked store is asked to be unlocked (the store prompts the user);
// one that stays locked is said to be so.
Outcome<QString> lookupPassword(const QString &url, const QString &user);
Outcome<> clearPassword(const QString &url, const QString &user);
