// SPDX-License-Identifier: GPL-3.0-or-later
#include "missed.h"

#include "advance.h"
#include "calendar.h"
#include "data/parser.h"
#include "scan.h"

#include <optional>
#include <vector>

namespace
{
// The lines of one day of one kind. Each keeps at most MaxListLines lines and counts the rest: a
// file of millions of records then costs no more lines than a message can show, and whatever
// the order of the file, the first MaxListLines lines in the order of the days are all kept.
struct Lines {
    QStringList kept;
    qsizetype more = 0;
};

class Collector : public DataFileVisitor
{
public:
    // The missed days run from first to last, both included; ahead gathers the dates still to
    // come whose advance notice fell on one of them.
    Collector(const QDate &first, const QDate &last, AheadLines &ahead)
        : m_first(first), m_last(last), m_days(size_t(2 * (first.daysTo(last) + 1))), m_ahead(ahead)
    {
    }

    MissedDays result() const
    {
        MissedDays missed;
        missed.birthday = m_birthday || m_ahead.birthday();
        QStringList lines;
        qsizetype all = 0;
        for (const Lines &day : m_days) {
            all += day.kept.size() + day.more;
            lines += day.kept.first(qMin(day.kept.size(), MaxListLines - lines.size()));
        }
        m_ahead.appendTo(lines, all);
        missed.lines = shownLines(lines, all - lines.size());
        return missed;
    }

private:
    void setting(int, QStringView) override {}

    void record(Section section, const RawRecord &raw) override
    {
        const auto record = datedRecord(raw);
        if (!record)
            return;
        m_ahead.add(section, *record);
        if (section == Section::Birthdays) {
            if (const auto day = fallsOn(0, *record)) {
                m_birthday = true;
                keep(*day, false, [&] {
                    const QString line = QStringLiteral("Le ") + day->toString(u"dd/MM") +
                                         QStringLiteral(", c'était l'anniversaire de ") +
                                         record->name.toString();
                    // No year, or one after the day: no year of birth.
                    if (record->year < 1 || record->year > day->year())
                        return line;
                    return line + QStringLiteral(" pour ses ") +
                           QString::number(day->year() - record->year) + QStringLiteral(" ans");
                });
            }
        } else if (const auto day = fallsOn(record->year, *record)) {
            keep(*day, true, [&] {
                return QStringLiteral("Le ") + day->toString(u"dd/MM") + QStringLiteral(" : ") +
                       record->name.toString();
            });
        }
    }

    // The missed day the record falls on, in the given year, or every year when it is 0.
    std::optional<QDate> fallsOn(qint64 year, const DatedRecord &record) const
    {
        for (int y = m_first.year(); y <= m_last.year(); ++y) {
            if (year != 0 && year != y)
                continue;
            const auto day = dateInYear(y, int(record.month), int(record.day));
            if (day && *day >= m_first && *day <= m_last)
                return day;
        }
        return std::nullopt;
    }

    // Keeps the line that make() writes while its day has room; beyond it the line is only
    // counted, and never written.
    template <typename Make> void keep(const QDate &day, bool appointment, Make make)
    {
        Lines &lines = m_days[size_t(2 * m_first.daysTo(day) + (appointment ? 1 : 0))];
        if (lines.kept.size() < MaxListLines)
            lines.kept.append(make());
        else
            ++lines.more;
    }

    QDate m_first;
    QDate m_last;
    std::vector<Lines> m_days; // two per day, the birthdays then the appointments
    AheadLines &m_ahead;
    bool m_birthday = false;
};

// The days from today of the dates still to come whose advance notice, leads days before them,
// fell from first to today's eve: those today's own notice does not tell (a lead of leads), and
// not today's, which today's lines tell.
QList<int> aheadOfMissedDays(const QDate &first, const QDate &today, const QList<int> &leads)
{
    const qint64 missed = first.daysTo(today);
    QList<int> days;
    for (const int lead : leads) {
        for (qint64 day = qMax(qint64(1), lead - missed); day < lead; ++day) {
            if (!leads.contains(int(day)) && !days.contains(int(day)))
                days.append(int(day));
        }
    }
    return days;
}
} // namespace

MissedDays missedDays(const QByteArray &fileContents, const QDate &today, const QDate &lastPass,
                      const QList<int> &leads)
{
    if (!lastPass.isValid() || !today.isValid())
        return {};
    const QDate first = qMax(lastPass.addDays(1), today.addDays(-MissedDaysBack));
    const QDate last = today.addDays(-1);
    if (first > last)
        return {};
    AheadLines ahead(today, aheadOfMissedDays(first, today, leads));
    Collector collector(first, last, ahead);
    readDataBytes(fileContents, collector);
    return collector.result();
}
