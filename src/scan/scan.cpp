// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include "calendar.h"
#include "data/parser.h"
#include "data/textcodec.h"

namespace
{
constexpr int Window = 15; // a date is announced when 0 <= distance < Window

struct Record {
    qint64 day;
    qint64 month;
    qint64 year;
    QStringView name;
};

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
        if (const auto record = toRecord(raw.day, raw.month, raw.year, raw.name)) {
            if (section == Section::Birthdays)
                addBirthday(*record);
            else
                addAppointment(*record);
        }
    }

    static std::optional<Record> toRecord(QStringView day, QStringView month, QStringView year,
                                          QStringView name)
    {
        const auto d = Cell::fromItem(day).toNumber();
        const auto m = Cell::fromItem(month).toNumber();
        const auto y = Cell::fromItem(year).toNumber();
        if (!d || !m || !y || *d < 1 || *d > 31 || *m < 1 || *m > 12)
            return std::nullopt;
        return Record{*d, *m, *y, name};
    }

    // The year in which a date distance days from today falls.
    qint64 yearOfOccurrence(int distance) const
    {
        return QDate(m_today.year, m_today.month, m_today.day).addDays(distance).year();
    }

    void addBirthday(const Record &r)
    {
        const auto distance = daysToNextOccurrence(m_today, int(r.month), int(r.day));
        if (!distance || *distance >= Window)
            return;
        const qint64 age = yearOfOccurrence(*distance) - r.year;
        if (*distance == 0) {
            if (r.year == 0)
                m_result.List2.append(QStringLiteral("C'est l'anniversaire ") + r.name.toString() +
                                      QStringLiteral(" aujourd'hui !"));
            else
                m_result.List2.append(QStringLiteral("C'est l'anniversaire de ") +
                                      r.name.toString() + QStringLiteral(" pour ses ") +
                                      QString::number(age) + QStringLiteral(" ans"));
            m_result.birthdayToday = true;
        } else if (r.year >= 1) {
            m_result.List1.append(QStringLiteral("Dans ") + QString::number(*distance) +
                                  QStringLiteral(" jours, on fetera les ") + QString::number(age) +
                                  QStringLiteral(" ans de ") + r.name.toString());
        } else {
            m_result.List1.append(QStringLiteral("Dans ") + QString::number(*distance) +
                                  QStringLiteral(" jours, on fetera l'anniversaire de ") +
                                  r.name.toString());
        }
    }

    // An appointment counts in its own year; one without a year (0) comes back every year.
    void addAppointment(const Record &r)
    {
        std::optional<int> distance;
        if (r.year == 0)
            distance = daysToNextOccurrence(m_today, int(r.month), int(r.day));
        else if (r.year == m_today.year || r.year == m_today.year + 1)
            distance = daysToDate(m_today, int(r.year), int(r.month), int(r.day));
        if (!distance || *distance >= Window)
            return;
        if (*distance == 0) {
            const QString line =
                QStringLiteral("Aujourd'hui dernier jour pour : ") + r.name.toString();
            m_result.List3.append(line);
            m_result.appointmentsToday.append(line);
            m_result.TrayTip = line;
            m_result.appointmentToday = true;
        } else {
            const QString line = QStringLiteral("Plus que ") + QString::number(*distance) +
                                 QStringLiteral(" jours pour : ") + r.name.toString();
            m_result.List3.append(line);
            if (!m_result.appointmentToday)
                m_result.TrayTip = line;
        }
    }

    YearDay m_today;
    ScanResult m_result;
};
} // namespace

ScanResult ScanReminders(const QByteArray &fileContents, const QDate &today,
                         const Settings &settings)
{
    const QString text = decodeDataFile(fileContents);
    return Pass(today, settings).run(text);
}
