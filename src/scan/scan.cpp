#include "scan.h"

#include "calendar.h"
#include "data/fieldreader.h"
#include "data/textcodec.h"

namespace
{
const QString ConfigurationMarker = QStringLiteral("[Configuration]");
const QString BirthdayMarker = QStringLiteral("[Date Anniversaire]");
const QString AppointmentMarker = QStringLiteral("[Date RDV]");

constexpr int Window = 15; // a date is announced when 0 <= distance < Window

bool isMarker(QStringView item)
{
    return item == ConfigurationMarker || item == BirthdayMarker || item == AppointmentMarker;
}

enum class Section { Birthdays, Appointments };

struct Record {
    qint64 day;
    qint64 month;
    qint64 year;
    QStringView name;
};

class Pass
{
public:
    Pass(QStringView text, const QDate &today, const Settings &settings)
        : m_reader(text), m_today{today.year(), today.month(), today.day()}
    {
        m_result.settings = settings;
    }

    ScanResult run()
    {
        while (!m_reader.atEnd() || !m_pending.isNull()) {
            const QStringView item = takeItem();
            if (item == ConfigurationMarker)
                readSettings();
            else if (item == BirthdayMarker)
                readSection(Section::Birthdays);
            else if (item == AppointmentMarker)
                readSection(Section::Appointments);
        }
        return m_result;
    }

private:
    QStringView takeItem()
    {
        if (!m_pending.isNull())
            return std::exchange(m_pending, QStringView());
        return m_reader.nextItem();
    }

    // Three values follow the marker. A file cut short, or a marker where a value should be,
    // leaves the remaining settings as they were; the marker is read next.
    void readSettings()
    {
        for (Cell *setting : {&m_result.settings.StartupDelay, &m_result.settings.ShowAtStartup,
                              &m_result.settings.Active}) {
            if (m_reader.atEnd())
                return;
            const QStringView item = m_reader.nextItem();
            if (isMarker(item)) {
                m_pending = item;
                return;
            }
            *setting = Cell::fromItem(item);
        }
    }

    // Records follow until an empty value or the end of the file.
    void readSection(Section section)
    {
        while (!m_reader.atEnd()) {
            const QStringView day = m_reader.nextItem();
            if (day.isEmpty())
                return;
            const QStringView month = m_reader.nextItem();
            if (month.isEmpty())
                return;
            const QStringView year = m_reader.nextItem();
            if (year.isEmpty())
                return;
            const QStringView name = m_reader.restOfLine();
            if (name.isEmpty())
                return;
            if (const auto record = toRecord(day, month, year, name)) {
                if (section == Section::Birthdays)
                    addBirthday(*record);
                else
                    addAppointment(*record);
            }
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

    FieldReader m_reader;
    YearDay m_today;
    QStringView m_pending;
    ScanResult m_result;
};
} // namespace

ScanResult ScanReminders(const QByteArray &fileContents, const QDate &today,
                         const Settings &settings)
{
    const QString text = decodeDataFile(fileContents);
    return Pass(text, today, settings).run();
}
