// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calendar.h"
#include "data/parser.h"
#include "scan.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>
#include <vector>

// Advance notices: a word some days before a birthday or an appointment, for whoever asks for it
// (data/advancesetting.h). A lead is a number of days before the date. The dates are those the
// lists announce (scan.h, daysToReminder): a birthday or an appointment without a year at its
// next occurrence, in the next year once this year's has passed, 29 February of a common year on
// 1 March; an appointment with a year in that year only.

// What one notice tells.
struct AdvanceNotice {
    // One line per birthday or appointment, worded as the lists word it ("Dans 7 jours, on
    // fetera les 56 ans de Marie", "Plus que 7 jours pour : Dentiste"), the nearest date first
    // (on one date the birthdays, then the appointments, each in the order of the file): at most
    // MaxListLines of them, then the line that says how many more there are.
    QStringList lines;
    // The leads that found something: the notice tells the dates today plus each of them.
    QList<int> leads;
    bool birthday = false; // one of the lines at least is a birthday
};

// What falls lead days from today, for each lead of leads (1 to MaxLookAhead).
AdvanceNotice advanceNotice(const QByteArray &fileContents, const QDate &today,
                            const QList<int> &leads);

// Gathers, record by record, the lines of the birthdays and appointments that fall a chosen number
// of days from today. A file of millions of records costs no more lines than a message can show:
// each day keeps MaxListLines lines of each kind and counts the rest.
class AheadLines
{
public:
    // days: how many days from today, each from 1 to MaxLookAhead.
    AheadLines(const QDate &today, const QList<int> &days);

    void add(Section section, const DatedRecord &record);

    // Appends to lines, the nearest day first, what they still have room for within
    // MaxListLines, and adds to all how many lines were found.
    void appendTo(QStringList &lines, qsizetype &all) const;
    // The days that found something, nearest first.
    QList<int> daysFound() const;
    bool birthday() const { return m_birthday; }

private:
    struct Lines {
        QStringList kept;
        qsizetype more = 0;
    };

    QDate m_todayDate;
    YearDay m_today;
    QList<int> m_days;          // the days wanted, nearest first
    std::vector<int> m_slot;    // by days from today: its place in m_days, or -1
    std::vector<Lines> m_lines; // two per day wanted, the birthdays then the appointments
    bool m_birthday = false;
};
