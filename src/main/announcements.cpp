#include "announcements.h"

#include "scan/scan.h"

QStringList linesOfToday(const ScanResult &result)
{
    static const QString AppointmentOfToday = QStringLiteral("Aujourd'hui dernier jour pour : ");
    QStringList lines = result.List2;
    for (const QString &line : result.List3) {
        if (line.startsWith(AppointmentOfToday))
            lines.append(line);
    }
    return lines;
}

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
    return fresh ? lines : QStringList();
}
