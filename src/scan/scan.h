// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/state.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>

// What one reminder pass over the data file finds for a day.
struct ScanResult {
    QStringList List1; // birthdays of the next fourteen days
    QStringList List2; // birthdays of today
    QStringList List3; // appointments of today and the next fourteen days
    QString TrayTip = QStringLiteral("Aucun RDV");
    // What is due today, as data: the lines of List2 and those of List3 that fall today, in the
    // order of the file.
    QStringList appointmentsToday;
    bool birthdayToday = false;
    bool appointmentToday = false;
    Settings settings; // the settings read, or those given where the file has none
    // The lines of the file that no section takes, in one French sentence; empty when there are
    // none.
    QString unreadLines;
};

// The reminder pass: reads the data file's bytes item by item and computes, for today, the three
// lists, the tooltip and the alerts. Records that cannot name a date (a value that is not a
// number, a month outside 1 to 12, a day outside 1 to 31) are skipped. settings are the values
// in force before the pass; the file's "[Configuration]" section replaces them.
ScanResult ScanReminders(const QByteArray &fileContents, const QDate &today,
                         const Settings &settings = Settings());
