// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include "calendar.h"
#include "data/parser.h"
#include "data/textcodec.h"

namespace
{
constexpr int Window = 15; // a date is announced when 0 <= distance < Window

class Pass : public DataFileVisitor
{
public:
    Pass(const QDate &today, const Settings &settings)
        : m_today{today.year(), today.month(), today.day()}
    {
        m_result.settings = settings;
    }

    ScanResult run(QStringView text)
    {
        m_result.unreadLines = describeUnreadLines(parseDataFile(text, *this));
        if (m_tip)
            m_result.TrayTip = appointmentLine(m_tip->distance, m_tip->text);
        return m_result;
    }

private:
    void setting(int index, QStringView value) override
    {
        Cell *settings[] = {&m_result.settings.StartupDelay, &m_result.settings.ShowAtStartup,
                            &m_result.settings.Active};
        *settings[index] = Cell::fromItem(value);
    }

    void record(Section section, const RawRecord &raw) override
    {
        if (const auto record = datedRecord(raw)) {
            if (section == Section::Birthdays)
                addBirthday(*record);
            else
                addAppointment(*record);
        }
    }

    // The year in which a date distance days from today falls.
    qint64 yearOfOccurrence(int distance) const
    {
        return QDate(m_today.year, m_today.month, m_today.day).addDays(distance).year();
    }

    // Keeps the line that make() writes while the list has room; beyond it the line is only
    // counted, and never written.
    template <typename Make> static void keep(QStringList &lines, qsizetype &more, Make make)
    {
        if (lines.size() < MaxListLines)
            lines.append(make());
        else
            ++more;
    }

    static QString appointmentLine(int distance, QStringView text)
    {
        if (distance == 0)
            return QStringLiteral("Aujourd'hui dernier jour pour : ") + text.toString();
        return QStringLiteral("Plus que ") + QString::number(distance) +
               QStringLiteral(" jours pour : ") + text.toString();
    }

    void addBirthday(const DatedRecord &r)
    {
        const auto distance = daysToNextOccurrence(m_today, int(r.month), int(r.day));
        if (!distance || *distance >= Window)
            return;
        const auto age = [&] { return QString::number(yearOfOccurrence(*distance) - r.year); };
        if (*distance == 0) {
            m_result.birthdayToday = true;
            keep(m_result.List2, m_result.List2More, [&]() -> QString {
                if (r.year == 0)
                    return QStringLiteral("C'est l'anniversaire ") + r.name.toString() +
                           QStringLiteral(" aujourd'hui !");
                return QStringLiteral("C'est l'anniversaire de ") + r.name.toString() +
                       QStringLiteral(" pour ses ") + age() + QStringLiteral(" ans");
            });
        } else {
            keep(m_result.List1, m_result.List1More, [&]() -> QString {
                if (r.year >= 1)
                    return QStringLiteral("Dans ") + QString::number(*distance) +
                           QStringLiteral(" jours, on fetera les ") + age() +
                           QStringLiteral(" ans de ") + r.name.toString();
                return QStringLiteral("Dans ") + QString::number(*distance) +
                       QStringLiteral(" jours, on fetera l'anniversaire de ") + r.name.toString();
            });
        }
    }

    // An appointment counts in its own year; one without a year (0) comes back every year. The
    // tooltip names the last appointment of today, or else the last one ahead, wherever it
    // stands in the file: its line is written once the pass is over.
    void addAppointment(const DatedRecord &r)
    {
        std::optional<int> distance;
        if (r.year == 0)
            distance = daysToNextOccurrence(m_today, int(r.month), int(r.day));
        else if (r.year == m_today.year || r.year == m_today.year + 1)
            distance = daysToDate(m_today, int(r.year), int(r.month), int(r.day));
        if (!distance || *distance >= Window)
            return;
        const auto line = [&] { return appointmentLine(*distance, r.name); };
        keep(m_result.List3, m_result.List3More, line);
        if (*distance == 0) {
            keep(m_result.appointmentsToday, m_result.appointmentsTodayMore, line);
            m_result.appointmentToday = true;
            m_tip = {0, r.name};
        } else if (!m_result.appointmentToday) {
            m_tip = {*distance, r.name};
        }
    }

    struct Tip {
        int distance;
        QStringView text;
    };

    YearDay m_today;
    ScanResult m_result;
    std::optional<Tip> m_tip;
};
} // namespace

std::optional<DatedRecord> datedRecord(const RawRecord &raw)
{
    // The number a cell made of the value would give, read without making the cell: a value that
    // is no number then costs no copy of its text.
    const auto d = parseWholeNumber(raw.day);
    const auto m = parseWholeNumber(raw.month);
    const auto y = parseWholeNumber(raw.year);
    if (!d || !m || !y || *d < 1 || *d > 31 || *m < 1 || *m > 12)
        return std::nullopt;
    return DatedRecord{*d, *m, *y, raw.name};
}

ScanResult ScanReminders(const QByteArray &fileContents, const QDate &today,
                         const Settings &settings)
{
    const QString text = decodeDataFile(fileContents);
    return Pass(today, settings).run(text);
}

QString moreLinesLine(qsizetype count)
{
    QString digits = QString::number(count);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar::Nbsp);
    return QStringLiteral("… et ") + digits +
           (count == 1 ? QStringLiteral(" autre") : QStringLiteral(" autres"));
}

QStringList shownLines(const QStringList &lines, qsizetype more)
{
    if (more <= 0)
        return lines;
    QStringList shown = lines;
    shown.append(moreLinesLine(more));
    return shown;
}

QStringList linesOfToday(const ScanResult &result)
{
    QStringList lines = result.List2;
    lines += result.appointmentsToday.first(
        qMin(result.appointmentsToday.size(), MaxListLines - lines.size()));
    const qsizetype all = result.List2.size() + result.List2More + result.appointmentsToday.size() +
                          result.appointmentsTodayMore;
    return shownLines(lines, all - lines.size());
}
