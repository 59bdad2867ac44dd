// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/parser.h"
#include "data/state.h"

#include <optional>
#include <QByteArray>
#include <QDate>
#include <QStringList>

// The most lines a list keeps, in file order. The lines beyond it are only counted: a data file
// of millions of records then costs the pass neither the memory of millions of lines nor the
// windows the time to show them, and the user still learns how many there are.
inline constexpr qsizetype MaxListLines = 500;

// What one reminder pass over the data file finds for a day.
struct ScanResult {
    QStringList List1; // birthdays of the next fourteen days
    QStringList List2; // birthdays of today
    QStringList List3; // appointments of today and the next fourteen days
    // The lines of each list beyond its first MaxListLines, counted only.
    qsizetype List1More = 0;
    qsizetype List2More = 0;
    qsizetype List3More = 0;
    // The tooltip names an appointment by the pass's rules, kept or not in List3.
    QString TrayTip = NoAppointmentTip;
    // The appointments due today, as data: the lines of List3 that fall today, in the order of
    // the file (up to MaxListLines, the rest counted). Today's birthdays are List2.
    QStringList appointmentsToday;
    qsizetype appointmentsTodayMore = 0;
    bool birthdayToday = false;
    bool appointmentToday = false;
    Settings settings; // the settings read, or those given where the file has none
    // The lines of the file that no section takes, in one French sentence; empty when there are
    // none.
    QString unreadLines;
};

// A record as the reminders read it: its day, month and year as numbers (a year of 0: none
// given), its name or text as it stands in the file.
struct DatedRecord {
    qint64 day;
    qint64 month;
    qint64 year;
    QStringView name;
};

// The record's date, or nothing when it cannot name one: a value that is not a number, a month
// outside 1 to 12, a day outside 1 to 31.
std::optional<DatedRecord> datedRecord(const RawRecord &raw);

// The reminder pass: reads the data file's bytes item by item and computes, for today, the three
// lists, the tooltip and the alerts. Records that cannot name a date (a value that is not a
// number, a month outside 1 to 12, a day outside 1 to 31) are skipped. settings are the values
// in force before the pass; the file's "[Configuration]" section replaces them.
ScanResult ScanReminders(const QByteArray &fileContents, const QDate &today,
                         const Settings &settings = Settings());

// The last line of a list that holds more lines than it shows: "… et 1 autre",
// "… et 2 599 500 autres" (thousands set apart by no-break spaces).
QString moreLinesLine(qsizetype count);

// A list as the user sees it: its lines, then, when some were only counted, the line that says
// how many.
QStringList shownLines(const QStringList &lines, qsizetype more);

// The lines of a pass that concern today, as one message tells them: the birthdays of today,
// then the appointments of today, at most MaxListLines of them and the line that says how many
// more there are.
QStringList linesOfToday(const ScanResult &result);
