// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/entrytable.h"
#include "files/outcome.h"
#include "vcard.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What merging a file's cards into the tables did.
struct ImportOutcome {
    int cards = 0;
    int birthdaysAdded = 0;
    int anniversariesAdded = 0; // wedding anniversaries, added as appointments without a year
    int namesShortened = 0;     // cards added under a name cut to MaxNameLength characters
    QStringList yearsDropped;   // names added without the year of birth their card gave
    int alreadyPresent = 0;
    int withoutDate = 0;          // cards that give no readable date
    QStringList withoutDateNames; // their names, when they have one
    int withoutName = 0;          // cards with a date but no name
    QStringList notFitting;       // what a full table could not take
    int firstNewBirthday = 0;     // number of the first birthday added, 0 when none
    int firstNewAppointment = 0;  // number of the first appointment added, 0 when none

    int added() const { return birthdaysAdded + anniversariesAdded; }
};

// The cards of the contacts file at path, or why it cannot be read. Reads the file at path ("-":
// standard input), a regular file or a pipe, through the bounded reader (privatefile.h) with its
// photos and other binary values dropped as they come, so that the size limit applies to the names
// and dates Kelbo keeps.
Outcome<QList<VCardContact>> readContactsFile(const QString &path);

// The names that a summary gives after a count, in brackets: " (Jean, Léa et 2 autres)", at most
// ten of them; empty when there are none.
QString nameList(const QStringList &names);

// The appointment text of a wedding anniversary.
QString anniversaryText(const QString &name);

// Appends the contacts' birthdays to birthdays and their wedding anniversaries to appointments,
// in the editor's form (day and month as two-digit texts, the year as a text or the number 0).
// A year of birth the configuration window would refuse (after thisYear, or before 1000) is no
// year of birth: the birthday is added without it, and the outcome names it. An entry is not
// added when the table already holds one with the same name (ignoring case and repeated blanks)
// on the same day and month; a full table takes no more.
ImportOutcome mergeContacts(const QList<VCardContact> &contacts, EntryTable &birthdays,
                            EntryTable &appointments, int thisYear = QDate::currentDate().year());

// The outcome in one French sentence, e.g. "12 anniversaires ajoutés, 1 nom raccourci à 200
// caractères, 3 déjà présents, 1 carte sans date lisible (Jean Martin)". Lists of names stop
// after ten.
QString importSummary(const ImportOutcome &outcome);
