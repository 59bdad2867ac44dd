// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scan.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// The pass's result as "kelbo --list" prints it: each list under its heading, each line
// indented by two blanks, as the window shows it (at most MaxListLines lines and the line that
// says how many more there are), then the tooltip, whole. For a terminal, the names' control
// characters are written as escapes (terminalText).
QString formatListing(const ScanResult &result, bool forTerminal = false);

// text as a terminal can show it: the control characters a terminal would obey (C0, DEL and C1;
// an escape sequence in a name would recolour it) written as C-style escapes, "\e", "\t",
// "\x7f", "\u009b".
QString terminalText(const QString &text);

// The same lists as "kelbo --list --json" prints them for scripts: one JSON object on one line,
// with its line end. Its keys:
//   "today"                the day of the pass, "2026-03-12";
//   "days"                 how many days ahead the lists look (lookAhead);
//   "birthdays"            the birthdays to come, from tomorrow on;
//   "birthdays_today"      the birthdays of today;
//   "appointments"         the appointments, today's among them;
//   "birthdays_more", "birthdays_today_more", "appointments_more"
//                          how many lines each list holds beyond its first MaxListLines;
//   "tooltip"              the tray's tooltip, whole (the tray shows its first 64 characters);
//   "summary"              the next date as a status bar names it (nextDateText), "" when none;
//   "unread_lines"         the numbers of the file's lines the pass could not read (the lists
//                          leave their records out), [] when there are none.
// Each list is an array, in the order of the file, of objects:
//   "kind"   "birthday" or "appointment";
//   "name"   the birthday's name, or "text" the appointment's text;
//   "date"   the day it falls on, "2026-03-15";
//   "days"   the days to go, 0 today;
//   "age"    (birthdays only) the age reached, null when the year of birth is not known;
//   "line"   the line as Kelbo shows it.
QByteArray listingJson(const ScanResult &result, const QDate &today, int lookAhead);
