// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

struct ScanResult;

// The lines of a pass that concern today: the birthdays of today and the appointments of today.
QStringList linesOfToday(const ScanResult &result);

// Remembers which of today's lines the desktop has been told about, so that each line is
// announced once a day.
class Announcements
{
public:
    // What a pass on `day` that finds `lines` for today has to announce: all of them when one at
    // least has not been announced on that day, nothing otherwise. A new day starts afresh.
    QStringList take(const QDate &day, const QStringList &lines);

private:
    QDate m_day;
    QSet<QString> m_announced;
};
