// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/entrytable.h"

#include <QByteArray>
#include <QDateTime>

// The tables as an iCalendar (RFC 5545) calendar, UTF-8, written with libical:
//  - a yearly all-day event per birthday, "Anniversaire de <name>", with the year of birth in the
//    description when it is known, from that year on;
//  - a yearly all-day event per appointment without a year;
//  - a one-day event per appointment with a year.
// Each event falls on the days the reminder pass announces its entry as today: for a day past the
// end of its month, the day the pass's day-of-year count lands on (29 February in a common year
// gives 1 March, 31 April 1 May). Entries the pass skips (a date it cannot read) are left out.
// Every event has a UID made from its entry, so a newer export updates an older one in a calendar;
// stamp is the time of the export (DTSTAMP).
QByteArray exportICalendar(const EntryTable &birthdays, const EntryTable &appointments,
                           const QDateTime &stamp);
