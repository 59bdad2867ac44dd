// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/outcome.h"
#include "files/privatefile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// The CardDAV/CalDAV accounts: what kelbo --account-add found on a server, kept in the private
// file kelbo-accounts.ini beside the data file. The password is never there: it lives in the
// desktop's secret store (Secret Service).

struct DavAccount {
    QUrl url;                 // the address the user gave, which names the account
    QString user;             // the user name sent to the server
    QList<QUrl> addressBooks; // the address books whose birthdays come in
    QUrl calendar;            // the calendar the dates are published to; empty for none

    friend bool operator==(const DavAccount &, const DavAccount &) = default;
};

// kelbo-accounts.ini in the data file's folder.
QString accountsFilePath();

// The file's text: one [account] section per account, one key=value per line.
QByteArray accountsFileBytes(const QList<DavAccount> &accounts);

// The accounts a file's text holds. Unknown keys, blank lines and # comments are skipped; a
// section without an url or with an address that is not absolute is left out.
QList<DavAccount> parseAccountsFile(const QByteArray &bytes);

// The accounts of the file at path; a missing file holds none.
Outcome<QList<DavAccount>> readAccountsFile(const QString &path);

// Writes the accounts at path through the checked private-file writer (0600).
Outcome<> writeAccountsFile(const QString &path, const QList<DavAccount> &accounts);

// The account named url among accounts, -1 when none; addresses compare by their collectionKey,
// so that "https://host/dav" and "https://host/dav/" name the same one.
qsizetype findAccount(const QList<DavAccount> &accounts, const QUrl &url);

// url as accounts keep it: without a fragment or a query, with a path that ends in "/".
QUrl normalisedCollectionUrl(const QUrl &url);

// The name of the collection at url whatever the spelling of its address: normalised as above,
// the scheme and host in lower case, the scheme's own port left out, this machine's names
// (localhost, 127.0.0.1, ::1) as one, letters and digits written as themselves and every other
// character of the path percent-encoded. The sync state keeps each collection under this name,
// and a collection that two accounts name is synced once.
QString collectionKey(const QUrl &url);
