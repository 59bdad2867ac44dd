// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dav/davstate.h"
#include "davclient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// The cards to import from one address book: REPORT addressbook-query lists the cards with their
// ETags, then REPORT addressbook-multiget reads, a few at a time, those whose ETag is not the one
// known from the last sync.
struct CardFetch {
    bool ok = false;
    QString error; // in French
    QList<QByteArray> cards;
    int onServer = 0;
    int gone = 0; // known cards the address book no longer holds
    DavCollectionState state;
};

CardFetch fetchChangedCards(DavClient &client, const QUrl &addressBook,
                            const DavCollectionState &known);

// How many cards one addressbook-multiget asks for.
constexpr int CardsPerRequest = 50;
