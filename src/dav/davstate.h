// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/privatefile.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// What the last syncs left to know, kept in the private file kelbo-dav-state.ini beside the
// accounts: the ETag of every card read from an address book, so that a sync reads again only
// the cards that changed, and the events Kelbo published to a calendar, so that it removes those
// and only those once their entry is gone. Losing the file costs one full read of the cards;
// Kelbo's published events then stay on the server as they are.

// A resource of a collection as Kelbo last saw it.
struct DavResourceState {
    QString etag;
    QByteArray digest; // of what Kelbo wrote there (published events only)

    friend bool operator==(const DavResourceState &, const DavResourceState &) = default;
};

// The resources of one collection, by their path on the server.
using DavCollectionState = QMap<QString, DavResourceState>;

struct DavState {
    QMap<QString, DavCollectionState> addressBooks; // by collection address
    QMap<QString, DavCollectionState> calendars;    // by collection address

    friend bool operator==(const DavState &, const DavState &) = default;
};

QString davStateFilePath();

// The file's text: a "[addressbook URL]" or "[calendar URL]" line per collection, then a line per
// resource: its path, its ETag and its digest, separated by tabs.
QByteArray davStateBytes(const DavState &state);
// The state a file's text holds; what cannot be read in it is left out (read again next time).
DavState parseDavState(const QByteArray &bytes);

// The state in the file at path; nothing when it is missing or unreadable.
DavState readDavState(const QString &path);
SaveResult writeDavState(const QString &path, const DavState &state);
