// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/entrytable.h"

#include <optional>
#include <QDate>
#include <QString>
#include <QStringList>

// Which dates the iCalendar export (icalendar.h) gives each entry, and which entries it cannot
// write: the rule lives here, in QtCore only, so that the command line can name what an export or
// a publication leaves out without loading libical.

// Yearly events of a date whose year is not known start in this year.
inline constexpr int FirstEventYear = 1900;
// The last year a date of the calendar may fall in: libical writes a later date as
// "00000000T000000", which calendar programs cannot read.
inline constexpr int LastEventYear = 3000;

// Where an entry's events fall.
struct EventDate {
    int day;   // 1 to 31
    int month; // 1 to 12
    // A birthday's year of birth, or an appointment's year; 0 when the entry comes back every
    // year from FirstEventYear on (no year, or for a birthday a year that is no year of birth).
    int year;
};

// A birthday's date. A year of birth after thisYear is no year of birth (a typing slip): the
// birthday then comes back every year, as the lists show it without an age.
std::optional<EventDate> birthdayEventDate(const Entry &entry, int thisYear);
// An appointment's date: a year of 0 comes back every year.
std::optional<EventDate> appointmentEventDate(const Entry &entry);

// The entries the export leaves out, one French line each, in the order of the tables:
// "l'anniversaire n° 3 (Marie, 15/13/1970) : date illisible",
// "le rendez-vous n° 2 (Dentiste, 02/06/3019) : année au-delà de 3000".
QStringList entriesLeftOut(const EntryTable &birthdays, const EntryTable &appointments,
                           int thisYear);
