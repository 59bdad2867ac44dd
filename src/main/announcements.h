// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

// Remembers which of today's lines (linesOfToday, scan/scan.h) the desktop has been told about, so
// that each line is announced once a day. The line that counts the lines left out is one line
// like the others: when the count changes, the message comes again.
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
