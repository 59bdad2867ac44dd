// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/entrytable.h"

#include <QByteArray>
#include <QDateTime>

// The year up to which the yearly events of a day past 28 February are written out (see below).
inline constexpr int ICalendarHorizonYear = 2199;

// The tables as an iCalendar (RFC 5545) calendar, UTF-8, written with libical:
//  - a yearly all-day event per birthday, "Anniversaire de <name>", with the year of birth in the
//    description when it is known, from that year on;
//  - a yearly all-day event per appointment without a year;
//  - a one-day event per appointment with a year.
// Each event falls on the days the reminder pass announces its entry as today: for a day past the
// end of its month, the day the pass's day-of-year count lands on (29 February in a common year
// gives 1 March, 31 April 1 May). A year of birth after the year of stamp is no year of birth: the
// birthday comes back every year. Entries it cannot write (eventdates.h: a date the pass cannot
// read, an appointment past LastEventYear) are left out; entriesLeftOut() names them.
//
// A yearly date past 28 February (29, or 30 and 31 in a hand-edited file) lands on a different
// month and day in leap and in common years. Calendar programs do not all understand a rule that
// says so (calcurse drops BYYEARDAY), so such an entry becomes two events in the plainest forms:
// one in leap years and one in common years, the latter's leap years taken out with EXDATE. A
// calendar program expands a rule without end only for a while, and khal warns about every EXDATE
// past that while, so both series stop at the end of ICalendarHorizonYear (or eight years after
// their start, when that is later); a yearly 29 February needs no exception and goes on.
//
// Every event has a UID made from its entry's kind, name, day and month (not the year, so that
// correcting a year of birth updates the same event); identical entries get a number after it,
// and the common-year event of a day past 28 February the same UID with a fixed suffix. A newer
// export thus updates an older one in a calendar. stamp is the time of the export (DTSTAMP).
QByteArray exportICalendar(const EntryTable &birthdays, const EntryTable &appointments,
                           const QDateTime &stamp);
