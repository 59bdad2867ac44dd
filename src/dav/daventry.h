// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/entrytable.h"
#include "dav/accounts.h"
#include "dav/davstate.h"
#include "files/outcome.h"
#include "modules/loader.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUrl>

// The network side of the accounts (QtNetwork, and libsecret for the secret store) lives in the
// kelbo-dav library: kelbo loads it for --account-add, --account-remove and --sync only, so that
// every other start loads no network library. Its one entry point gives the operations below;
// every text they give is French, and none of them touches the data file.

// What kelbo --account-add learns about an account: its collections.
struct DavCollections {
    QList<QUrl> addressBooks;
    QList<QUrl> calendars; // those that take events
};

// A whole sync, and the check of an account, end within this time whatever the servers do; each
// request ends within RequestTimeoutMs (davclient.h).
constexpr int SyncTimeoutMs = 10 * 60 * 1000;

// A card of an address book, as a sync reads it.
struct DavCard {
    QString path;    // its path on the server, the key of the state
    QByteArray data; // the vCard
    bool changed =
        true; // new or changed since the last sync, else read to learn what Kelbo made of it
};

// The cards an address book holds that changed since the last sync.
struct DavCardFetch {
    bool ok = false;
    QString error;
    bool passwordRefused = false; // the server refused the password (401)
    QList<DavCard> cards;         // the cards read
    int onServer = 0;             // cards the address book holds
    int gone = 0;                 // cards of the last sync that it no longer holds
    DavCollectionState state;     // the address book as the sync leaves it
};

// What a publication did to the calendar.
struct DavPublication {
    bool ok = false;
    QString error;
    bool passwordRefused = false; // the server refused the password (401)
    int created = 0;
    int updated = 0;
    int unchanged = 0;
    int removed = 0;
    DavCollectionState state; // Kelbo's events there, also after a failure part of the way
};

struct DavOperations {
    // Finds the account's address books and calendars (the address given, else RFC 6764's
    // discovery), which checks the password; once the server took it, stores the password in
    // the secret store. account.url is the address the user gave.
    Outcome<DavCollections> (*addAccount)(const DavAccount &account, const QString &password,
                                          QDeadlineTimer deadline);
    // Removes the account's password from the secret store; the reason when it cannot.
    QString (*forgetPassword)(const DavAccount &account);
    // The cards of addressBook that are not in known with the ETag they have on the server, and
    // those that are but of which remembered knows nothing (read to learn, changed false).
    DavCardFetch (*fetchCards)(const DavAccount &account, const QUrl &addressBook,
                               const DavCollectionState &known, const CardMemories &remembered,
                               QDeadlineTimer deadline);
    // Publishes the tables' events (those of the iCalendar export, one resource per UID) to the
    // account's calendar and removes from it those of published that are no longer among them.
    DavPublication (*publish)(const DavAccount &account, const EntryTable &birthdays,
                              const EntryTable &appointments, const QDateTime &stamp,
                              const DavCollectionState &published, QDeadlineTimer deadline);
};

extern "C" const DavOperations *kelbo_dav_operations();

inline constexpr auto KelboDav = KELBO_MODULE("libkelbo-dav.so", kelbo_dav_operations);
