// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/entrytable.h"
#include "modules/loader.h"

#include <QByteArray>
#include <QDateTime>

// The iCalendar export is written with libical, which lives in the kelbo-ics library: kelbo
// loads it for --export-ics only, so that the other command-line modes load QtCore and nothing
// more. This is the library's one entry point: exportICalendar (icalendar.h) into *calendar.
extern "C" void kelbo_ics_export(const EntryTable *birthdays, const EntryTable *appointments,
                                 const QDateTime *stamp, QByteArray *calendar);

inline constexpr auto KelboIcs = KELBO_MODULE("libkelbo-ics.so", kelbo_ics_export);
