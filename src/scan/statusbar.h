// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scan.h"

#include <QByteArray>
#include <QString>

// The next date as a status bar names it, in plain text: "Aujourd'hui : Marie",
// "Demain : Dentiste", "Le 15/03 : Marie", with " (+2)" when two more reminders fall that day;
// empty when nothing falls in the days the pass looked ahead.
QString nextDateText(const ScanResult &result);

// The pass's lines from the nearest day to the farthest (in the order of the lists within a day),
// then the line that says how many more there are when the lists were full.
QStringList linesByDate(const ScanResult &result);

// The one-line JSON object that waybar's custom modules read ("return-type": "json"), with its
// line end:
//   "text"     the next date (nextDateText), empty when nothing is due: waybar then hides the
//              module;
//   "tooltip"  linesByDate, one per line, then the sentence that says which lines of the file
//              could not be read, when there are any;
//   "class"    "today" when a birthday or an appointment falls today, "upcoming" when the next
//              date is later, "none" when nothing is due.
// waybar reads "text" and "tooltip" as Pango markup: the names are escaped (&, <, > and the
// control characters), so that they show as typed.
QByteArray waybarJson(const ScanResult &result);
