// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dav/accounts.h"
#include "files/privatefile.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// What the last syncs left to know, kept in the private file kelbo-dav-state.ini beside the
// accounts (never in the data file): the ETag of every card read from an address book, so that a
// sync reads again only the cards that changed; what Kelbo made of each card, so that a card
// corrected on the server corrects its entry and an entry deleted in Kelbo is not added again;
// and the events Kelbo published to a calendar, so that it removes those and only those once
// their entry is gone. Each collection is kept once, under its collectionKey, whatever the
// accounts that name it. Losing the file costs one full read of the cards, after which the
// entries deleted in Kelbo whose cards are read as new come back; Kelbo's published events then
// stay on the server as they are.

// A resource of a collection as Kelbo last saw it.
struct DavResourceState {
    QString etag;      // empty when the server gave none
    QByteArray digest; // of what Kelbo wrote there (published events only)

    friend bool operator==(const DavResourceState &, const DavResourceState &) = default;
};

// The resources of one collection, by their path on the server.
using DavCollectionState = QMap<QString, DavResourceState>;

// An entry Kelbo made from a card, as it made it: a birthday, or a wedding anniversary, which
// Kelbo keeps as an appointment of every year.
struct CardEntry {
    enum class Kind { Birthday, Anniversary };
    Kind kind = Kind::Birthday;
    int day = 0;
    int month = 0;
    int year = 0; // 0 when the card gives none
    QString name; // the birthday's name, or the appointment's text

    friend bool operator==(const CardEntry &, const CardEntry &) = default;
};

// What Kelbo made of one card: kept also once the card is gone from the server, so that a card
// put back under the same UID does not bring back what the user deleted.
struct CardMemory {
    QString uid;
    QList<CardEntry> made; // at most one of each kind

    friend bool operator==(const CardMemory &, const CardMemory &) = default;
};

// The cards of one address book, by their path on the server.
using CardMemories = QMap<QString, CardMemory>;

struct DavState {
    QMap<QString, DavCollectionState> addressBooks; // by collectionKey
    QMap<QString, CardMemories> cards;              // by the address book's collectionKey
    QMap<QString, DavCollectionState> calendars;    // by collectionKey

    friend bool operator==(const DavState &, const DavState &) = default;
};

QString davStateFilePath();

// The file's text: a "[addressbook URL]" or "[calendar URL]" line per collection, then a line per
// resource: its path, its ETag and its digest, separated by tabs; a "[cards URL]" line per address
// book, then a line per card: its path, its UID and each entry made of it ("B" for a birthday or
// "A" for an anniversary, day, month, year and name, separated by ";"), separated by tabs. The UID
// and the names are percent-encoded.
QByteArray davStateBytes(const DavState &state);
// The state a file's text holds, each collection under its collectionKey; what cannot be read in
// it is left out (read again next time).
DavState parseDavState(const QByteArray &bytes);

// The state in the file at path; nothing when it is missing or unreadable.
DavState readDavState(const QString &path);
Outcome<> writeDavState(const QString &path, const DavState &state);

// Drops what the state keeps of the collections that none of accounts names any longer: a
// collection two accounts name keeps its state until the last of them goes.
void forgetUnusedCollections(DavState &state, const QList<DavAccount> &accounts);
