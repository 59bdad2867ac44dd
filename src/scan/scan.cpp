// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include "calendar.h"
#include "data/parser.h"

namespace
{
// The tray's tooltip names an appointment when 0 <= distance < TipWindow.
constexpr int TipWindow = DefaultLookAhead + 1;

QString appointmentLine(int distance, QStringView text)
{
    if (distance == 0)
        return QStringLiteral("Aujourd'hui dernier jour pour : ") + text.toString();
    return QStringLiteral("Plus que ") + QString::number(distance) +
           QStringLiteral(" jours pour : ") + text.toString();
}

QString birthdayLine(int distance, const QString &name, std::optional<qint64> age)
{
    if (distance == 0) {
        if (!age)
            return QStringLiteral("C'est l'anniversaire ") + name +
                   QStringLiteral(" aujourd'hui !");
        return QStringLiteral("C'est l'anniversaire de ") + name + QStringLiteral(" pour ses ") +
               QString::number(*age) + QStringLiteral(" ans");
    }
    const QString ahead = QStringLiteral("Dans ") + QString::number(distance);
    if (!age)
        return ahead + QStringLiteral(" jours, on fetera l'anniversaire de ") + name;
    return ahead + QStringLiteral(" jours, on fetera les ") + QString::number(*age) +
           QStringLiteral(" ans de ") + name;
}

class Pass : public DataFileVisitor
{
public:
    Pass(const QDate &today, const Settings &settings, int lookAhead)
        : m_todayDate(today), m_today{today.year(), today.month(), today.day()},
          m_window(lookAhead + 1)
    {
        m_result.settings = settings;
    }

    ScanResult run(const QByteArray &bytes)
    {
        // The tooltip's text points into the decoded text until the line is written.
        const DecodedText decoded = decodeDataText(bytes);
        m_result.gaps = readDataText(decoded, *this);
        m_result.unreadLines = describeUnreadLines(m_result.gaps.unread);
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

    // Keeps the line that make() writes while the list has room; beyond it the line is only
    // counted, and never written.
    template <typename Make> static void keep(QStringList &lines, qsizetype &more, Make make)
    {
        if (lines.size() < MaxListLines)
            lines.append(make());
        else
            ++more;
    }

    // Keeps the reminder that make() gives, its line in lines and itself in reminders, while the
    // list has room; beyond it the reminder is only counted. It may also be the next one due.
    template <typename Make>
    void keep(QStringList &lines, QList<Reminder> &reminders, qsizetype &more, int distance,
              Make make)
    {
        const bool first = !m_result.next || distance < m_result.next->days;
        if (first) {
            m_result.next = make();
            m_result.nextCount = 0;
        }
        if (distance == m_result.next->days)
            ++m_result.nextCount;
        if (lines.size() < MaxListLines) {
            const Reminder reminder = first ? *m_result.next : make();
            lines.append(reminder.line);
            reminders.append(reminder);
        } else {
            ++more;
        }
    }

    void addBirthday(const DatedRecord &r)
    {
        const auto distance = daysToReminder(Section::Birthdays, r, m_today);
        if (!distance || *distance >= m_window)
            return;
        const auto make = [&] { return reminderOf(Section::Birthdays, r, m_todayDate, *distance); };
        if (*distance == 0) {
            m_result.birthdayToday = true;
            keep(m_result.List2, m_result.List2Reminders, m_result.List2More, 0, make);
        } else {
            keep(m_result.List1, m_result.List1Reminders, m_result.List1More, *distance, make);
        }
    }

    // The tooltip names the last appointment of today, or else the last one ahead, wherever it
    // stands in the file: its line is written once the pass is over.
    void addAppointment(const DatedRecord &r)
    {
        const auto distance = daysToReminder(Section::Appointments, r, m_today);
        if (!distance || *distance >= m_window)
            return;
        keep(m_result.List3, m_result.List3Reminders, m_result.List3More, *distance,
             [&] { return reminderOf(Section::Appointments, r, m_todayDate, *distance); });
        if (*distance == 0) {
            keep(m_result.appointmentsToday, m_result.appointmentsTodayMore,
                 [&] { return appointmentLine(0, r.name); });
            m_result.appointmentToday = true;
            m_tip = {0, r.name};
        } else if (!m_result.appointmentToday && *distance < TipWindow) {
            m_tip = {*distance, r.name};
        }
    }

    struct Tip {
        int distance;
        QStringView text;
    };

    QDate m_todayDate;
    YearDay m_today;
    int m_window; // a date is announced when 0 <= distance < m_window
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

std::optional<int> daysToReminder(Section section, const DatedRecord &record, const YearDay &today)
{
    const int month = int(record.month);
    const int day = int(record.day);
    if (section == Section::Birthdays || record.year == 0)
        return daysToNextOccurrence(today, month, day);
    if (record.year < today.year || record.year > today.year + 2)
        return std::nullopt;
    return daysToDate(today, int(record.year), month, day);
}

Reminder reminderOf(Section section, const DatedRecord &record, const QDate &today, int days)
{
    const QDate date = today.addDays(days);
    const QString name = record.name.toString();
    if (section == Section::Appointments)
        return Reminder{.kind = Reminder::Kind::Appointment,
                        .name = name,
                        .date = date,
                        .days = days,
                        .age = std::nullopt,
                        .line = appointmentLine(days, record.name)};
    // The lines of today tell the age for any year but 0, those to come for a year of 1 or more.
    // A year after today's is no year of birth (a slip of the keyboard): no age.
    const bool known =
        (days == 0 ? record.year != 0 : record.year >= 1) && record.year <= today.year();
    const auto age = known ? std::optional<qint64>(date.year() - record.year) : std::nullopt;
    return Reminder{.kind = Reminder::Kind::Birthday,
                    .name = name,
                    .date = date,
                    .days = days,
                    .age = age,
                    .line = birthdayLine(days, name, age)};
}

ScanResult ScanReminders(const QByteArray &fileContents, const QDate &today,
                         const Settings &settings, int lookAhead)
{
    return Pass(today, settings, lookAhead).run(fileContents);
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
