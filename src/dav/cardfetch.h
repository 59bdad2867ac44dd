// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dav/daventry.h"
#include "davclient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// The cards to import from one address book: REPORT addressbook-query lists the cards with their
// ETags, then REPORT addressbook-multiget reads, a few at a time, those whose ETag is not the one
// known from the last sync, and those of which remembered knows nothing.
DavCardFetch fetchChangedCards(DavClient &client, const QUrl &addressBook,
                               const DavCollectionState &known, const CardMemories &remembered);

// How many cards one addressbook-multiget asks for.
constexpr int CardsPerRequest = 50;
