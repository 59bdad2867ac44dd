// SPDX-License-Identifier: GPL-3.0-or-later
#include "advance.h"

#include <algorithm>

namespace
{
class Collector : public DataFileVisitor
{
public:
    explicit Collector(AheadLines &lines) : m_lines(lines) {}

private:
    // Setting lines of the file play no part in the notice; only records count.
    void setting(int, QStringView) override {}

    void record(Section section, const RawRecord &raw) override
    {
        // Records without a usable date are skipped.
        if (const auto record = datedRecord(raw))
            m_lines.add(section, *record);
    }

    AheadLines &m_lines;
};
} // namespace

AheadLines::AheadLines(const QDate &today, const QList<int> &days)
    : m_todayDate(today), m_today{today.year(), today.month(), today.day()},
      m_slot(size_t(MaxLookAhead + 1), -1)
{
    // Leads outside 1 to MaxLookAhead and repeats are dropped, and sorting puts the nearest first.
    // For days {7, 3, 7, 0}, m_days is {3, 7}, m_slot[3] is 0, m_slot[7] is 1, and every other
    // slot stays -1.
    for (const int day : days) {
        if (day >= 1 && day <= MaxLookAhead && !m_days.contains(day))
            m_days.append(day);
    }
    std::sort(m_days.begin(), m_days.end());
    for (qsizetype i = 0; i < m_days.size(); ++i)
        m_slot[size_t(m_days.at(i))] = int(i);
    m_lines.resize(size_t(2 * m_days.size()));
}

void AheadLines::add(Section section, const DatedRecord &record)
{
    if (m_days.isEmpty())
        return;
    const auto days = daysToReminder(section, record, m_today);
    // A slot of -1 means the record falls on a day nobody asked about.
    if (!days || *days < 1 || *days > MaxLookAhead || m_slot[size_t(*days)] < 0)
        return;
    const bool birthday = section == Section::Birthdays;
    m_birthday = m_birthday || birthday;
    // Birthdays of the i-th day sit at 2*i and appointments at 2*i+1. With m_days {3, 7}, an
    // appointment 7 days away goes to m_lines[3].
    Lines &lines = m_lines[size_t(2 * m_slot[size_t(*days)] + (birthday ? 0 : 1))];
    if (lines.kept.size() < MaxListLines)
        lines.kept.append(reminderOf(section, record, m_todayDate, *days).line);
    else
        ++lines.more;
}

void AheadLines::appendTo(QStringList &lines, qsizetype &all) const
{
    for (const Lines &day : m_lines) {
        all += day.kept.size() + day.more;
        lines +=
            day.kept.first(qMax(qsizetype(0), qMin(day.kept.size(), MaxListLines - lines.size())));
    }
}

QList<int> AheadLines::daysFound() const
{
    QList<int> found;
    for (qsizetype i = 0; i < m_days.size(); ++i) {
        const Lines &birthdays = m_lines[size_t(2 * i)];
        const Lines &appointments = m_lines[size_t(2 * i + 1)];
        // kept fills before more counts, so an empty kept list means nothing of that kind fell on
        // the day.
        if (!birthdays.kept.isEmpty() || !appointments.kept.isEmpty())
            found.append(m_days.at(i));
    }
    return found;
}

AdvanceNotice advanceNotice(const QByteArray &fileContents, const QDate &today,
                            const QList<int> &leads)
{
    // An invalid today or no leads gives an empty notice, with no lines, leads or birthday.
    if (!today.isValid() || leads.isEmpty())
        return {};
    AheadLines ahead(today, leads);
    Collector collector(ahead);
    readDataBytes(fileContents, collector);
    AdvanceNotice notice;
    QStringList lines;
    qsizetype all = 0;
    ahead.appendTo(lines, all);
    // all minus the lines kept is how many found lines did not fit, which shownLines turns into
    // its closing count line.
    notice.lines = shownLines(lines, all - lines.size());
    notice.leads = ahead.daysFound();
    notice.birthday = ahead.birthday();
    return notice;
}
