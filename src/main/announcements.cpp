// SPDX-License-Identifier: GPL-3.0-or-later
#include "announcements.h"

QStringList Announcements::take(const QDate &day, const QStringList &lines)
{
    if (day != m_day) {
        m_day = day;
        m_announced.clear();
    }
    bool fresh = false;
    for (const QString &line : lines) {
        if (!m_announced.contains(line)) {
            m_announced.insert(line);
            fresh = true;
        }
    }
    // Returns the whole list, not only the new lines, so one unseen line repeats all of today's;
    // an empty list returns empty.
    return fresh ? lines : QStringList();
}
