// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calendar.h"
#include "data/parser.h"
#include "data/state.h"

#include <optional>
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>

// The most lines a list keeps, in file order. The lines beyond it are only counted: a data file
// of millions of records then costs the pass neither the memory of millions of lines nor the
// windows the time to show them, and the user still learns how many there are.
inline constexpr qsizetype MaxListLines = 500;

// How many days ahead the lists look: the window's fortnight by default; "kelbo --list --days"
// chooses from one day to a year and a day.
inline constexpr int DefaultLookAhead = 14;
inline constexpr int MinLookAhead = 1;
inline constexpr int MaxLookAhead = 366;

// One line of a list as data: what a script or a status bar needs besides the line's wording.
struct Reminder {
    enum class Kind { Birthday, Appointment };
    Kind kind;
    QString name;              // the birthday's name or the appointment's text
    QDate date;                // the day it is announced for: today plus days
    int days;                  // days to go, 0 for today
    std::optional<qint64> age; // the age reached, when the line tells it
    QString line;              // the line as the lists show it

    friend bool operator==(const Reminder &, const Reminder &) = default;
};

// What one reminder pass over the data file finds for a day.
struct ScanResult {
    QStringList List1; // birthdays of the next fourteen days (or the days looked ahead)
    QStringList List2; // birthdays of today
    QStringList
        List3; // appointments of today and the next fourteen days (or the days looked ahead)
    // What each kept line of List1, List2 and List3 stands for, line for line.
    QList<Reminder> List1Reminders;
    QList<Reminder> List2Reminders;
    QList<Reminder> List3Reminders;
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
    // The first reminder, in the order of the file, of the nearest day that has one, kept or not
    // in the lists; nextCount counts every reminder of that day.
    std::optional<Reminder> next;
    qsizetype nextCount = 0;
    Settings settings; // the settings read, or those given where the file has none
    // The lines of the file that no section takes, in one French sentence; empty when there are
    // none.
    QString unreadLines;
    // What the reading could not take, the unread lines among it.
    ReadingGaps gaps;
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

// The days from today to the day the lists announce the record on, 0 for today: a birthday, or
// an appointment without a year (0), at its next occurrence, which may fall in the next year; an
// appointment with a year in that year only, today's or one of the two next. 29 February of a
// common year falls on 1 March. Nothing for an appointment already past or further ahead.
std::optional<int> daysToReminder(Section section, const DatedRecord &record, const YearDay &today);

// The record as the lists tell it, days days from today (daysToReminder): its line ("Dans 3
// jours, on fetera les 56 ans de Marie", "Plus que 3 jours pour : Dentiste", and today's lines)
// and the age reached on that day.
Reminder reminderOf(Section section, const DatedRecord &record, const QDate &today, int days);

// The reminder pass: reads the data file's bytes item by item and computes, for today, the three
// lists, the tooltip and the alerts. Records that cannot name a date (a value that is not a
// number, a month outside 1 to 12, a day outside 1 to 31) are skipped. settings are the values
// in force before the pass; the file's "[Configuration]" section replaces them. The lists hold
// what falls from today to lookAhead days ahead; the tooltip keeps to the fortnight the tray
// tells of, whatever the lists cover.
ScanResult ScanReminders(const QByteArray &fileContents, const QDate &today,
                         const Settings &settings = Settings(), int lookAhead = DefaultLookAhead);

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
