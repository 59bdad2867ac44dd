// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/entrytable.h"
#include "dav/davstate.h"
#include "exchange/vcard.h"
#include "exchange/vcardimport.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What a sync makes of the cards it read: which entries to add, to correct or to leave, with
// what Kelbo made of each card (davstate.h). A plain function of the tables and the memories, so
// that the caller decides how the data file is read and written.

// A card read from an address book.
struct SyncedCard {
    QString book;         // the address book's collectionKey
    QString path;         // the card's path on the server
    VCardContact contact; // what the card gives
    // New or changed since the last sync. A card is also read unchanged when the state holds its
    // ETag but not what Kelbo made of it (a state an older Kelbo wrote): it is then only learnt.
    bool changed = true;
};

// What merging the cards did to the tables.
struct CardSyncOutcome {
    ImportOutcome added;       // the cards new to Kelbo, merged as --import merges a file's
    int updated = 0;           // entries corrected after their card
    QStringList leftEdited;    // entries of changed cards that were edited in Kelbo
    QStringList notAddedAgain; // entries of changed cards that were deleted in Kelbo

    bool tablesChanged() const { return added.added() > 0 || updated > 0; }
};

// Merges cards into the tables, and notes in memories (by address book, then by card) what each
// card made:
//  - A card that memories knows neither by its path nor by its UID in the same address book is
//    merged as --import does: added unless its name is there on that day, which then counts as
//    made of it (and follows the card from now on).
//  - A changed card that memories knows: each of its dates that differs from the entry made of it
//    corrects that entry in place when the entry is still as Kelbo made it (name, day, month and
//    year), or removes it when the new date is there already. An entry the user edited (its name
//    is there on another date or year) or deleted stays as the user left it, and is not added
//    again; the card's dates keep following what Kelbo made. A date the card no longer gives
//    leaves its entry; a date new to the card is merged as a new card's.
//  - A card only learnt changes no entry: what it gives is noted as made of it (the entry there,
//    or, when it is gone, what an older Kelbo had made and the user deleted).
// A card known by its UID under another path (moved, or put back after it was deleted) is the
// card that path had.
CardSyncOutcome mergeSyncedCards(const QList<SyncedCard> &cards, EntryTable &birthdays,
                                 EntryTable &appointments, QMap<QString, CardMemories> &memories);

// The outcome in one French sentence, e.g. "2 anniversaires ajoutés, 1 date mise à jour d'après
// sa carte, 1 date modifiée dans Kelbo laissée telle quelle (Jean Martin)".
QString cardSyncSummary(const CardSyncOutcome &outcome);

// "0 carte", "1 carte", "2 cartes": French writes the singular for 0 and 1.
QString counted(qsizetype count, const QString &singular, const QString &plural);
