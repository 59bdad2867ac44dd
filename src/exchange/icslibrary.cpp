// SPDX-License-Identifier: GPL-3.0-or-later
#include "icalendar.h"
#include "icsentry.h"

// All four pointers are dereferenced unchecked, so each must point to a live object; *calendar is
// overwritten.
extern "C" Q_DECL_EXPORT void kelbo_ics_export(const EntryTable *birthdays,
                                               const EntryTable *appointments,
                                               const QDateTime *stamp, QByteArray *calendar)
{
    *calendar = exportICalendar(*birthdays, *appointments, *stamp);
}
