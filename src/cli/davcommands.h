// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QString>

// The account and sync modes of the kelbo command. Each gives its exit status (0, or 1 on a
// failure, said in French on the error output). Only those that talk to a server or to the secret
// store load the kelbo-dav library (dav/daventry.h).

// --account-add URL [--user NAME] [--password-stdin]: the password is read on the terminal
// without echo, or from standard input; checked against the server, it goes to the secret store
// and the account's collections to the accounts file.
int addAccount(const QString &url, const std::optional<QString> &user, bool passwordFromStdin);
// --account-list
int listAccounts();
// --account-remove URL
int removeAccount(const QString &url);
// --sync: the address books' new and changed cards into the data file, then the data file's
// dates to the accounts' calendars.
int syncAccounts();
