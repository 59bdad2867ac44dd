// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dav/daventry.h"
#include "davclient.h"

#include <QList>
#include <QString>
#include <QUrl>

// The collections an address leads to. An address book or a calendar is itself; any other
// address (a server's root, a principal, a home set) is followed as RFC 6764 says: its
// current-user-principal, else that of /.well-known/carddav and /.well-known/caldav on its host,
// then the principal's addressbook-home-set and calendar-home-set, whose collections a PROPFIND of
// depth 1 lists. The first request fails when the password is wrong.
Outcome<DavCollections> discoverCollections(DavClient &client, const QUrl &url);
