// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>

// How far back the missed days reach: after a longer absence, only the last MissedDaysBack days
// before today are told.
inline constexpr int MissedDaysBack = 31;

// What fell on the days no pass saw.
struct MissedDays {
    // One line per birthday or appointment, in the order of their days (on one day the birthdays
    // first, then the appointments, each in the order of the file), then, when advance notices
    // are asked for, the dates still to come that a notice of those days would have told, worded
    // as the lists word them from today, the nearest first: at most MaxListLines lines in all,
    // then the line that says how many more there are.
    //   "Le 12/12, c'était l'anniversaire de Marie pour ses 36 ans"
    //   "Le 12/12, c'était l'anniversaire de Marie" (no year of birth)
    //   "Le 12/12 : Dentiste à 14 h"
    //   "Dans 4 jours, on fetera les 56 ans de Marie" (a notice 7 days before, 3 days ago)
    QStringList lines;
    bool birthday = false; // one of them at least is a birthday
};

// The birthdays and appointments of the data file whose day fell after lastPass, the day of the
// last pass, and before today, both days left out, and no more than MissedDaysBack days back. The
// days are those the pass announces them on: a birthday or an appointment without a year every
// year, an appointment with a year in that year only, 29 February of a common year on 1 March.
// The age is the one reached on that day. Nothing without a last pass (a first run), nor when the
// clock went back (lastPass on or after today).
// leads are the days before a date that advance notices tell it (scan/advance.h), none when they
// are off: a date still to come whose notice fell on a missed day is told, unless today is itself
// one of its notices' days.
MissedDays missedDays(const QByteArray &fileContents, const QDate &today, const QDate &lastPass,
                      const QList<int> &leads = {});
